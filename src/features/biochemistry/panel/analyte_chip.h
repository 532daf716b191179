// The chip of one analyte on the biochemistry page, with its two optional flags: a red dot
// after the name (CV above the acceptable CV) and a red dashed border (open Westgard violations).
#pragma once

#include "core/widgets/chip.h"

#include <QColor>
#include <QWidget>

namespace qc {

// Strokes dashes of 5 pixels every 8.5 pixels along a rounded rectangle 3 pixels larger than
// the chip on every side (corner radius 11, line width 1.8).
class DashedBorderPainter {
public:
    explicit DashedBorderPainter(QColor color) : color(std::move(color)) {}
    void paint(QPainter &painter, const QRectF &chip) const;
    bool shouldRepaint(const DashedBorderPainter &old) const { return old.color != color; }
    QColor color;
};

class AnalyteChip : public QWidget {
    Q_OBJECT
public:
    AnalyteChip(qint64 analyteId, const QString &name, bool cvDot, bool dashed, QWidget *parent = nullptr);
    Chip *chip() const { return m_chip; }
    qint64 analyteId() const { return m_analyteId; }
    bool hasDot() const { return m_dot != nullptr; }
    bool isDashed() const { return m_dashed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeDot();
    qint64 m_analyteId;
    Chip *m_chip = nullptr;
    QWidget *m_dot = nullptr;
    bool m_dashed;
};

} // namespace qc
