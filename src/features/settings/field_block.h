// A labelled text field of a dialog form: the label above, the field, a check message in
// red below it (hidden while there is none) and an optional help text.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace qc {

class FieldBlock : public QWidget {
    Q_OBJECT
public:
    enum class Direction { page, leftToRight };
    enum class Echo { plain, hidden };

    FieldBlock(const QString &label, Direction direction, Echo echo = Echo::plain, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *errorLabel() const { return m_error; }
    QString text() const;

    void setHint(const QString &hint);
    void setHelp(const QString &help);
    // An empty message hides the line.
    void setError(const QString &message);
    QString error() const;

    // For a hidden field: whether its characters are shown now (the eye button flips it).
    bool revealed() const { return m_revealed; }
    void setRevealed(bool revealed);

protected:
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_label = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_help = nullptr;
    class QAction *m_eye = nullptr;
    bool m_revealed = false;
};

} // namespace qc
