// A label whose text wraps to its width, remembering its heights for the last few widths: Qt's
// own label lays its text out anew for each of the layouts' many questions, and in a list of
// cards that was most of the time a screen took to open. A plain text is laid out and painted
// here, so that a word longer than the line (a long name, a code) breaks inside itself instead
// of running past the label's edge, and the label can be as narrow as its place.
#pragma once

#include "core/widgets/heights_by_width.h"

#include <QLabel>

class QTextLayout;

namespace qc {

class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString &text = {}, QWidget *parent = nullptr);
    explicit WrappingLabel(QWidget *parent) : WrappingLabel(QString(), parent) {}

    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;
    // The lines of the text as they are painted at the label's present width, each line's box in
    // the label's coordinates (tests check that every one lies inside the label).
    QList<QRectF> lineBoxes() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A wrapped plain text is laid out here; anything else is left to QLabel.
    bool laysOutItself() const;
    QRect textRect() const;
    // Lays the text out at `width`; the height of its lines.
    qreal layoutLines(QTextLayout &layout, qreal width) const;
    qreal textTop(const QRect &area, qreal height) const;

    // What the height depends on besides the width: when any of it differs, every remembered
    // height is forgotten (compared at each question, so no change can be missed).
    struct Basis {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0, indent = 0;
        int alignment = 0;
        Qt::TextFormat format = Qt::PlainText;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool wrap = false;
        bool operator==(const Basis &o) const
        {
            return margin == o.margin && indent == o.indent && alignment == o.alignment && format == o.format &&
                   direction == o.direction && wrap == o.wrap && contents == o.contents && font == o.font &&
                   text == o.text;
        }
    };
    Basis basis() const;

    mutable Basis m_basis;
    mutable HeightsByWidth m_heights;
};

} // namespace qc
