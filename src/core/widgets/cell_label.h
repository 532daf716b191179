// A one-line plain-text label among many of the same look, such as the cells of a long table:
// labels of equal text, font and margins share one measure. Qt's label shapes its text three
// times for every size question after each new text; a table handed a thousand new numbers
// measures each distinct number once.
#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>

#include <bitset>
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

    // Whether showing text in place of the present one leaves every measure a layout reads of
    // this cell as it is, so that no layout needs to run for the change. So it is for a cell
    // whose width is its share of its row (its own width ignored) when both texts are one line
    // of characters its font's first face draws: the height of such a line is that face's, not
    // its characters'. Whatever else may change the height (another face for a character, a
    // second line, an empty text, a wrapped or rich text) answers false.
    bool keepsMeasuresWith(const QString &text) const;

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

    // Whether text is one line of characters the first face of the font draws.
    bool ownLine(const QString &text) const;

    // Of the printable ASCII characters (bit c - 32), those the first face of the font drawn in
    // now has a glyph of; forgotten when the font changes. First, beside what Qt's label reads
    // of itself, as a table asks it of a thousand cells at once.
    mutable std::optional<std::bitset<95>> m_ownGlyphs;

    // The last answer with what it was for: the layouts ask a label several times.
    mutable std::optional<std::pair<Basis, Hints>> m_last;
};

} // namespace qc
