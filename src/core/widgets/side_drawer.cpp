/*
 * Implements a drawer that covers its whole host, paints a shade whose darkness follows the slide
 * position, and moves a panel in from the start edge over it. open() and close() flip m_open at
 * once and animate m_pos between 0 and 1. Every animation step re-lays the panel and repaints the
 * shade, and a finished animation hides the widget only when it is closed. The host's resizes
 * reach eventFilter, so the panel keeps its width rule while shown.
 */
#include "core/widgets/side_drawer.h"

#include "core/theme/app_theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qc {

namespace {

// Fills its whole rect with the theme's surface colour, so the panel stands apart from the shade
// painted around it.
class DrawerPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::current().surface());
    }
};

} // namespace

SideDrawer::SideDrawer(QWidget *host) : QWidget(host)
{
    setObjectName(QStringLiteral("sideDrawer"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new DrawerPanel(this);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(250);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // Each step stores the fraction, moves the panel to match and repaints the shade, whose alpha
    // scales with m_pos.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pos = v.toReal();
        layoutPanel();
        update();
    });
    // Runs when an opening slide ends too; only a closed drawer is hidden.
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        if (!m_open)
            hide();
    });
    host->installEventFilter(this);
    hide();
}

int SideDrawer::panelWidth() const
{
    const QWidget *host = parentWidget();
    // Host width minus 56, kept between 200 and 304: a host of 400 gives 304, 300 gives 244, 220
    // gives 200.
    return std::max(200, std::min(304, (host ? host->width() : 304) - 56));
}

QWidget *SideDrawer::takeContent()
{
    QWidget *c = m_content;
    if (c) {
        m_panel->layout()->removeWidget(c);
        // The taken widget has no parent afterwards; whoever receives it owns it.
        c->setParent(nullptr);
    }
    m_content = nullptr;
    return c;
}

void SideDrawer::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    // The previous content is unparented and removed from the layout, as takeContent does, and is
    // not deleted.
    if (m_content)
        takeContent();
    m_content = content;
    if (content) {
        content->setParent(m_panel);
        m_panel->layout()->addWidget(content);
        content->show();
    }
}

void SideDrawer::layoutPanel()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    setGeometry(host->rect());
    const int w = panelWidth();
    // Visible part of the panel: width 304 at m_pos 0.5 shows 152, so x is -152 left to right, or
    // width() - 152 right to left.
    const int shown = int(w * m_pos);
    // The start edge is the right one in a right-to-left window.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? width() - shown : shown - w;
    m_panel->setGeometry(x, 0, w, height());
}

void SideDrawer::animateTo(qreal target)
{
    // Starting from the current m_pos lets a reversal mid-slide continue from where the panel
    // stands.
    m_anim->stop();
    m_anim->setStartValue(m_pos);
    m_anim->setEndValue(target);
    m_anim->start();
}

void SideDrawer::open()
{
    if (m_open)
        return;
    m_open = true;
    // Laid out before it is shown so the first frame has the right geometry; the focus lets Escape
    // reach keyPressEvent.
    layoutPanel();
    show();
    raise();
    setFocus();
    animateTo(1.0);
    Q_EMIT opened();
}

void SideDrawer::close()
{
    if (!m_open)
        return;
    m_open = false;
    animateTo(0.0);
    Q_EMIT closed();
}

void SideDrawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The shade's alpha runs from 0 to 110 of 255 as the panel slides in.
    p.fillRect(rect(), QColor(0, 0, 0, int(110 * m_pos)));
}

void SideDrawer::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
    // Accepted in both cases, so the press does not propagate to the host.
    event->accept();
}

void SideDrawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SideDrawer::eventFilter(QObject *watched, QEvent *event)
{
    // Only while visible; open() lays the panel out itself.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        layoutPanel();
    return QWidget::eventFilter(watched, event);
}

} // namespace qc
