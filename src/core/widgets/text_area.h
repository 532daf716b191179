// The multi-line plain-text field of the theme: each paragraph aligned by its own direction
// (one holding a Persian letter at the right, a Latin line at the left), an optional icon at the start, and a height
// given in lines. A text edit rather than a plain-text edit: only its layout honours the direction
// of each paragraph.
#pragma once

#include <QTextEdit>

class QLabel;

namespace qc {

class TextArea : public QTextEdit {
    Q_OBJECT
public:
    explicit TextArea(QWidget *parent = nullptr);

    // An icon of the embedded set at the start of the first line, or empty for none.
    void setStartIcon(const QString &icon);
    // Between minLines and maxLines high, growing with the text; the hint is always seen whole.
    void setLines(int minLines, int maxLines);
    // The hint shown while the field is empty, laid out as typed text would be: each paragraph by
    // its own direction, a Persian one reading from the right also when it begins with a Latin
    // word. (Qt paints a placeholder as one paragraph in the widget's direction.)
    void setHint(const QString &hint);
    QString hint() const { return m_hint; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyDirection();
    void directParagraphs(int from, int removed, int added);
    void placeIcon();
    int heightFor(int lines) const;
    void refitHeight();
    QLabel *m_icon = nullptr;
    QString m_iconName;
    QString m_hint;
    int m_minLines = 2;
    int m_maxLines = 5;
    bool m_directing = false;
};

} // namespace qc
