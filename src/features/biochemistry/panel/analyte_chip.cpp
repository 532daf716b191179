/*
 * Builds a checkable chip for one analyte that can carry a small error-coloured dot beside its
 * name and a dashed error-coloured outline around it. The dot is a child of the chip. It is placed
 * by measuring the text the chip shows, and it is placed again through an event filter whenever
 * the chip resizes. The outline is painted by the wrapper widget, whose four-pixel margins leave
 * room for it.
 */
#include "features/biochemistry/panel/analyte_chip.h"

#include "core/theme/app_theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <cmath>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace qc {

namespace {

constexpr int kDot = 9;
constexpr int kDotGap = 6;

class Dot : public QWidget {
public:
    explicit Dot(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(kDot, kDot);
        // Clicks on the dot pass through to the chip beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colors::error);
        p.drawEllipse(QRectF(0, 0, kDot, kDot));
    }
};

} // namespace

// Draws its own dashes rather than using a dashed pen. Every 8.5 units along the outline it draws
// a 5-unit dash as a seven-point polyline sampled on the curve, so the dashes bend around the
// rounded corners. The outline is the chip grown by 3 on each side with corner radius 11, and the
// last dash is cut short at the outline's end.
void DashedBorderPainter::paint(QPainter &painter, const QRectF &chip) const
{
    QPainterPath outline;
    outline.addRoundedRect(chip.adjusted(-3, -3, 3, 3), 11, 11);
    const qreal length = outline.length();
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (qreal start = 0; start < length; start += 8.5) {
        const qreal end = std::min(start + 5.0, length);
        QPainterPath dash;
        const int steps = 6;
        for (int i = 0; i <= steps; ++i) {
            const qreal at = start + (end - start) * i / steps;
            const QPointF pt = outline.pointAtPercent(outline.percentAtLength(at));
            if (i == 0)
                dash.moveTo(pt);
            else
                dash.lineTo(pt);
        }
        painter.drawPath(dash);
    }
    painter.restore();
}

AnalyteChip::AnalyteChip(qint64 analyteId, const QString &name, bool cvDot, bool dashed, QWidget *parent)
    : QWidget(parent), m_analyteId(analyteId), m_dashed(dashed)
{
    setObjectName(QStringLiteral("analyte-") + QString::number(analyteId));
    auto *row = new QHBoxLayout(this);
    // Room for the dashed border around the chip.
    row->setContentsMargins(4, 4, 4, 4);
    // Space reserved in the chip's text for the dot: with kDot 9 and kDotGap 6, (9 + 6 + 1) / 2 +
    // 4 = 12.
    const int extra = cvDot ? (kDot + kDotGap + 1) / 2 + 4 : 0;
    m_chip = new Chip(name, {}, this);
    m_chip->setTextReserve(extra);
    m_chip->setCheckable(true);
    row->addWidget(m_chip);
    if (cvDot) {
        m_dot = new Dot(m_chip);
        m_dot->setObjectName(QStringLiteral("cv-dot-") + QString::number(analyteId));
        m_chip->installEventFilter(this);
        placeDot();
    }
    if (dashed)
        m_chip->setObjectName(QStringLiteral("wg-dash-") + QString::number(analyteId));
}

void AnalyteChip::placeDot()
{
    if (!m_dot)
        return;
    // After the name as drawn (cut or whole): to its left in a right-to-left layout.
    const QRectF box = m_chip->textBox();
    const qreal textW = QFontMetricsF(m_chip->font()).horizontalAdvance(m_chip->shownText());
    // The text is taken as centred in the text box, so this is its left edge. In right-to-left the
    // dot sits kDotGap left of it, otherwise kDotGap right of the text's end, centred vertically
    // in the chip.
    const qreal textStart = box.center().x() - textW / 2;
    const bool rtl = m_chip->layoutDirection() == Qt::RightToLeft;
    const qreal x = rtl ? textStart - kDotGap - kDot : textStart + textW + kDotGap;
    m_dot->move(int(std::round(x)), (m_chip->height() - kDot) / 2);
}

bool AnalyteChip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chip && event->type() == QEvent::Resize)
        placeDot();
    return QWidget::eventFilter(watched, event);
}

void AnalyteChip::paintEvent(QPaintEvent *)
{
    // Without dashes the wrapper paints nothing at all.
    if (!m_dashed)
        return;
    QPainter p(this);
    DashedBorderPainter(colors::error).paint(p, QRectF(m_chip->geometry()));
}

} // namespace qc
