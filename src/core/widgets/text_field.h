// A labelled text field of the theme: a filled field with an optional icon at the start and
// buttons at the end, its label resting inside while empty and floating above it with content
// or focus, and the message of a failed check below it.
#pragma once

#include <optional>

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QVariantAnimation;

namespace qc {

class FloatingLabel;

class TextField : public QWidget {
    Q_OBJECT
public:
    // icon: a name of the embedded icon set shown at the start, or empty.
    explicit TextField(const QString &label, const QString &icon = {}, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    // How far below the field's top its box begins (the room of the floated label above it): a
    // button beside the field lines up with the box, not with the label.
    static int boxTop();
    QString text() const;
    void setText(const QString &text);
    QString label() const;
    // The label as the field shows it now: cut with "…" where the field is narrower than it (the
    // whole label is then the field's tooltip).
    QString shownLabel() const;
    bool isLabelFloating() const;
    // The narrowest width at which the label is shown whole, resting inside and floated above.
    int widthForWholeLabel() const;

    // Text typed left to right (user names, numbers, codes) inside the right-to-left window.
    void setLeftToRight(bool ltr);
    // The direction the typed text is laid out in: for a field of words, right to left while it
    // holds a Persian letter (or nothing), left to right when it holds none.
    Qt::LayoutDirection textDirection() const;
    // Characters shown as dots.
    void setHidden(bool hidden);
    bool isTextHidden() const;

    // The message under the field; empty hides it.
    void setError(const QString &message);
    QString error() const;
    // Marks the box as refused while the refusal's message stands elsewhere (a line under a row
    // of fields that names this one); a message under the field marks it too.
    void setMarked(bool marked);
    bool isMarked() const { return m_marked; }

    // An icon button at the end of the field.
    QAction *addEndAction(const QString &icon, const QString &toolTip = {});
    // Swaps the icon of an end action (an eye that opens and closes).
    void setActionIcon(QAction *action, const QString &icon);

Q_SIGNALS:
    void returnPressed();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool shouldFloat() const;
    void updateLabel(bool animate);
    void placeLabel();
    int labelInset(qreal lift) const;
    void followTextDirection();
    FloatingLabel *m_label = nullptr;
    QVariantAnimation *m_lift = nullptr;
    qreal m_liftValue = 0.0;
    QLineEdit *m_edit = nullptr;
    QLabel *m_error = nullptr;
    QString m_message;
    bool m_marked = false;
    QAction *m_iconAction = nullptr;
    bool m_ltr = false;
    std::optional<Qt::LayoutDirection> m_textDirection;
};

// Lays a line edit's text out in the given direction.
void setTypedTextDirection(QLineEdit *edit, Qt::LayoutDirection direction);
// Keeps a line edit of words laid out as its text is shown everywhere, as it changes: right to left
// while the text holds a Persian letter (or nothing), left to right when it holds none. A TextField
// of words does this itself.
void followTypedTextDirection(QLineEdit *edit);

} // namespace qc
