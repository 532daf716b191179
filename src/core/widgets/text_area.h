// The multi-line plain-text field of the theme: each paragraph aligned by its own direction
// (Persian at the right, a Latin line at the left), an optional icon at the start, and a height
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
    // Between minLines and maxLines high, growing with the text; the hint (placeholder) is always
    // seen whole. Also when the placeholder is set later: call again.
    void setLines(int minLines, int maxLines);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyDirection();
    void placeIcon();
    int heightFor(int lines) const;
    void refitHeight();
    QLabel *m_icon = nullptr;
    QString m_iconName;
    int m_minLines = 2;
    int m_maxLines = 5;
};

} // namespace qc
