// A one-line plain-text label among many of the same look, such as the cells of a long table:
// labels of equal text, font and margins share one measure. Qt's label shapes its text three
// times for every size question after each new text; a table handed a thousand new numbers
// measures each distinct number once.
#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>

#include <optional>

namespace qc {

class CellLabel : public QLabel {
    Q_OBJECT
public:
    explicit CellLabel(const QString &text = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The text as drawn: whole when it fits, otherwise cut with "…" at its end (a number's right
    // end). A cut cell shows its whole text in its tooltip; a cell never shows a part of a number
    // as if it were the number.
    QString shownText() const;

    // Everything Qt's label reads to measure a plain text.
    struct Basis {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0, indent = 0, frame = 0;
        int alignment = 0;
        bool wrap = false;
        bool operator==(const Basis &o) const
        {
            return margin == o.margin && indent == o.indent && frame == o.frame && alignment == o.alignment &&
                   wrap == o.wrap && contents == o.contents && font == o.font && text == o.text;
        }
    };
    struct Hints {
        QSize hint, minimum;
    };

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Where the text is drawn, and whether this cell draws it itself (a plain one-line text).
    QRect textRect() const;
    bool drawsItself() const;

    // QLabel's own answers for this label as it now is, from the shared store when a label of
    // the same text and look was measured before.
    Hints hints() const;

    // The last answer with what it was for: the layouts ask a label several times.
    mutable std::optional<std::pair<Basis, Hints>> m_last;
};

} // namespace qc
