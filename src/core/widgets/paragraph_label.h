// Multi-line plain text laid out paragraph by paragraph, each by its own direction: a Persian
// paragraph reads from the right and stands at the right, a Latin one at the left, as the
// multi-line input field shows them while they are typed. A label of this kind, and the same
// layout for rows that paint their text themselves.
#pragma once

#include <QHash>
#include <QLabel>

#include <optional>

class QPainter;

namespace qc {

// The height the paragraphs take when wrapped to the width.
int paragraphsHeight(const QString &text, const QFont &font, int width);
// Paints the paragraphs from the top of the rectangle, wrapped to its width, in the colour.
void paintParagraphs(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                     const QColor &color);

// A wrapping plain-text label that lays out each paragraph by its own direction (a QLabel aligns
// every paragraph by the direction of the first).
class ParagraphLabel : public QLabel {
    Q_OBJECT
public:
    explicit ParagraphLabel(const QString &text = {}, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int horizontalMargins() const;
    int verticalMargins() const;

    // The last size hint and what it was measured from: the layouts ask it again after every
    // change around the label, and each answer lays the paragraphs out twice.
    struct Hint {
        QString text;
        QFont font;
        int horizontal = 0, vertical = 0;
        QSize size;
    };
    mutable std::optional<Hint> m_hint;
    // The heights measured for each width, while text, font and margins stay: the layouts of a
    // list of cards ask every label for its height at the same few widths many times over.
    struct Heights {
        QString text;
        QFont font;
        int horizontal = 0, vertical = 0;
        QHash<int, int> byWidth;
    };
    mutable std::optional<Heights> m_heights;
};

} // namespace qc
