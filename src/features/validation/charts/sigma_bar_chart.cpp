#include "features/validation/charts/sigma_bar_chart.h"

#include "core/charts/chart_geometry.h"
#include "core/charts/chart_paint.h"
#include "core/theme/app_theme.h"
#include "core/utils/numbers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qc {

namespace sigmaTier {

SigmaTier forSigma(double sigma)
{
    if (sigma >= 6)
        return SigmaTier::excellent;
    if (sigma >= 5)
        return SigmaTier::good;
    if (sigma >= 4)
        return SigmaTier::moderate;
    if (sigma >= 3)
        return SigmaTier::poor;
    return SigmaTier::unacceptable;
}

QString label(SigmaTier tier)
{
    switch (tier) {
    case SigmaTier::excellent: return QStringLiteral("عالی");
    case SigmaTier::good: return QStringLiteral("خوب");
    case SigmaTier::moderate: return QStringLiteral("متوسط");
    case SigmaTier::poor: return QStringLiteral("ضعیف");
    case SigmaTier::unacceptable: break;
    }
    return QStringLiteral("غیرقابل قبول");
}

QString range(SigmaTier tier)
{
    switch (tier) {
    case SigmaTier::excellent: return QStringLiteral("۶ و بالاتر");
    case SigmaTier::good: return QStringLiteral("۵ تا ۶");
    case SigmaTier::moderate: return QStringLiteral("۴ تا ۵");
    case SigmaTier::poor: return QStringLiteral("۳ تا ۴");
    case SigmaTier::unacceptable: break;
    }
    return QStringLiteral("کمتر از ۳");
}

QColor color(SigmaTier tier)
{
    switch (tier) {
    case SigmaTier::excellent: return QColor(0x22, 0xC5, 0x5E);
    case SigmaTier::good: return QColor(0x14, 0xB8, 0xA6);
    case SigmaTier::moderate: return QColor(0x3B, 0x82, 0xF6);
    case SigmaTier::poor: return QColor(0xF5, 0x9E, 0x0B);
    case SigmaTier::unacceptable: break;
    }
    return QColor(0xEF, 0x44, 0x44);
}

QColor pdfColor(SigmaTier tier)
{
    switch (tier) {
    case SigmaTier::excellent: return QColor(0x16, 0xA3, 0x4A);
    case SigmaTier::good: return QColor(0x0D, 0x94, 0x88);
    case SigmaTier::moderate: return QColor(0x25, 0x63, 0xEB);
    case SigmaTier::poor: return QColor(0xF5, 0x9E, 0x0B);
    case SigmaTier::unacceptable: break;
    }
    return QColor(0xEF, 0x44, 0x44);
}

QList<SigmaTier> all()
{
    return {SigmaTier::excellent, SigmaTier::good, SigmaTier::moderate, SigmaTier::poor, SigmaTier::unacceptable};
}

} // namespace sigmaTier

namespace {
constexpr double kLeftBand = 30, kBottomBand = 28, kTop = 12, kRight = 8, kBarWidth = 18;
}

SigmaBarModel SigmaBarModel::build(const QList<QString> &names, const QList<double> &sigmas)
{
    SigmaBarModel m;
    if (names.isEmpty() || sigmas.isEmpty())
        return m;
    m.names = names;
    m.sigmas = sigmas;
    const auto [lo, hi] = std::minmax_element(sigmas.cbegin(), sigmas.cend());
    m.yMin = std::min(0.0, std::floor(*lo - 1));
    m.yMax = std::max(6.5, std::ceil(*hi + 1));
    m.zeroLine = m.yMin < 0;
    return m;
}

QString SigmaBarModel::shortName(const QString &name)
{
    return name.size() >= 11 ? name.left(9) + QStringLiteral("…") : name;
}

QString SigmaBarModel::tooltip(int i) const
{
    return names.value(i) + QStringLiteral("\nσ=") + Numbers::fixed(sigmas.value(i), 1);
}

QRectF SigmaBarModel::plotRect(QSizeF size)
{
    return QRectF(kLeftBand, kTop, std::max(1.0, size.width() - kLeftBand - kRight),
                  std::max(1.0, size.height() - kTop - kBottomBand));
}

double SigmaBarModel::yToPixel(double y, const QRectF &plot) const
{
    return plot.bottom() - (y - yMin) / (yMax - yMin) * plot.height();
}

QRectF SigmaBarModel::barRect(int i, const QRectF &plot) const
{
    // Positions 0 … n-1 with half a step of room at either end.
    const int n = int(sigmas.size());
    const double step = plot.width() / std::max(1, n);
    const double cx = plot.left() + step * (i + 0.5);
    const double top = yToPixel(std::max(0.0, sigmas[i]), plot);
    const double bottom = yToPixel(std::min(0.0, sigmas[i]), plot);
    return QRectF(cx - kBarWidth / 2, top, kBarWidth, std::max(1.0, bottom - top));
}

std::optional<int> SigmaBarModel::barAt(QPointF pos, QSizeF size) const
{
    const QRectF plot = plotRect(size);
    for (int i = 0; i < int(sigmas.size()); ++i) {
        if (barRect(i, plot).adjusted(-4, -4, 4, 4).contains(pos))
            return i;
    }
    return std::nullopt;
}

SigmaBarChart::SigmaBarChart(SigmaBarModel model, QWidget *parent) : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("sigmaBarChart"));
    setLayoutDirection(Qt::LeftToRight);
    setFixedHeight(260);
    setMouseTracking(true);
}

void SigmaBarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setLayoutDirection(Qt::LeftToRight);
    const AppTheme &theme = AppTheme::current();
    const QRectF plot = SigmaBarModel::plotRect(size());
    const charts::PlotMapping mapping(-0.5, m_model.sigmas.size() - 0.5, m_model.yMin, m_model.yMax, plot);
    std::vector<double> ys;
    // Whole steps, fewer of them on a tall range, so that the labels never crowd.
    const double step = std::max(1.0, std::ceil((m_model.yMax - m_model.yMin) / 8.0));
    for (double y = std::ceil(m_model.yMin / step) * step; y <= m_model.yMax + 1e-9; y += step)
        ys.push_back(y);
    std::vector<double> xs;
    for (int i = 0; i < int(m_model.sigmas.size()); ++i)
        xs.push_back(i);
    charts::paintGrid(p, mapping, xs, ys);

    p.setFont(charts::chartFont(9));
    p.setPen(theme.muted());
    for (double y : ys)
        p.drawText(QRectF(0, m_model.yToPixel(y, plot) - 8, kLeftBand - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                   Numbers::fixed(y, 0));
    for (int i = 0; i < int(m_model.names.size()); ++i) {
        const QRectF bar = m_model.barRect(i, plot);
        p.drawText(QRectF(bar.center().x() - 60, plot.bottom() + 4, 120, 16), Qt::AlignHCenter | Qt::AlignTop,
                   SigmaBarModel::shortName(m_model.names[i]));
    }
    if (m_model.zeroLine) {
        p.setPen(QPen(theme.divider(), 1));
        const double y0 = m_model.yToPixel(0, plot);
        p.drawLine(QPointF(plot.left(), y0), QPointF(plot.right(), y0));
    }
    for (int i = 0; i < int(m_model.sigmas.size()); ++i) {
        QPainterPath path;
        path.addRoundedRect(m_model.barRect(i, plot), 4, 4);
        p.fillPath(path, sigmaTier::color(sigmaTier::forSigma(m_model.sigmas[i])));
    }
    for (const auto &[value, color, text] : {std::tuple{6.0, QColor(0x22, 0xC5, 0x5E), QStringLiteral(" Sigma 6 ")},
                                            std::tuple{3.0, QColor(0xEF, 0x44, 0x44), QStringLiteral(" Sigma 3 ")}}) {
        if (value < m_model.yMin || value > m_model.yMax)
            continue;
        const double y = m_model.yToPixel(value, plot);
        QPen pen(color, 1);
        pen.setDashPattern({6, 4});
        p.setPen(pen);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setFont(charts::chartFont(10, true));
        p.setPen(color);
        p.drawText(QRectF(plot.left() + 4, y - 6 - 16, 120, 16), Qt::AlignLeft | Qt::AlignBottom, text);
    }
    charts::paintBorder(p, plot);
    if (m_hovered)
        charts::paintTooltip(p, m_model.barRect(*m_hovered, plot).topLeft() + QPointF(kBarWidth / 2, 0),
                             m_model.tooltip(*m_hovered), QRectF(rect()));
}

void SigmaBarChart::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<int> hit = m_model.barAt(event->position(), size());
    if (hit != m_hovered) {
        m_hovered = hit;
        update();
    }
}

void SigmaBarChart::leaveEvent(QEvent *)
{
    m_hovered.reset();
    update();
}

QWidget *sigmaBarChart(const QList<QString> &names, const QList<double> &sigmas, QWidget *parent)
{
    SigmaBarModel model = SigmaBarModel::build(names, sigmas);
    if (model.empty()) {
        auto *empty = new QWidget(parent);
        empty->setObjectName(QStringLiteral("emptyChart"));
        empty->setFixedSize(0, 0);
        return empty;
    }
    return new SigmaBarChart(std::move(model), parent);
}

} // namespace qc
