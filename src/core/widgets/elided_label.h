// Names shown in a row, chip, card or title: one line, cut with "…" at the end of the text when
// the place is too narrow, the whole text in the tooltip. Such a label never widens its row.
#pragma once

#include <QLabel>

#include <optional>

namespace qc {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    // The same as setFullText (hides QLabel's, which would show the text uncut).
    void setText(const QString &text) { setFullText(text); }
    QString fullText() const { return m_full; }
    bool isElided() const { return m_elided; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();
    // Widths of the whole text and of the ellipsis in the label's font: every resize and every
    // size question of the layouts needs them, and measuring shapes the text each time.
    struct Widths {
        int full = 0, ellipsis = 0;
    };
    const Widths &widths() const;
    QString m_full;
    bool m_elided = false;
    mutable QFont m_measuredFont;
    mutable std::optional<Widths> m_widths;
};

// Aligns a label to the start of its place (the right in a right-to-left window) whatever the
// direction of its text: a number or a Latin name stands where a Persian text would.
void alignToStart(QLabel *label, Qt::Alignment vertical = Qt::AlignVCenter);

} // namespace qc
