/*
 * Shows one transient message per top-level window as a direct child of it, found again by its
 * object name. show() replaces a visible bar, places the new one at the bottom centre, starts a
 * single-shot timer that dismisses it after displayMs, and fades it in. Dismissing hides the bar,
 * clears its name so current() no longer finds it, and deletes it later. The window's resizes and
 * new children are watched, so the bar stays placed and on top.
 */
#include "core/widgets/snack_bar.h"
#include "core/widgets/wrapping_label.h"

#include "core/theme/app_theme.h"
#include "core/utils/text.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>

namespace qc {

SnackBar::SnackBar(QWidget *window, const QString &message, std::optional<QColor> color)
    : QWidget(window), m_message(message), m_color(std::move(color))
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    m_label = new WrappingLabel(messageText(message), this);
    m_label->setTextFormat(Qt::PlainText);
    // White text on a requested colour; with the theme's default background it is a fixed dark
    // colour in the dark theme and white otherwise.
    const QColor fg = m_color ? QColor(Qt::white) : (AppTheme::current().isDark() ? QColor(0x0F, 0x17, 0x2A) : QColor(Qt::white));
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(fg.name()));
    row->addWidget(m_label, 1);

    // The window's resizes and added children reach eventFilter.
    window->installEventFilter(this);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(displayMs);
    connect(m_timer, &QTimer::timeout, this, &SnackBar::dismiss);
}

SnackBar *SnackBar::show(QWidget *context, const QString &message, std::optional<QColor> color)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    // The old bar is hidden and loses its name at once, because deleteLater leaves it alive until
    // the event loop runs and current() would still find it.
    if (SnackBar *old = current(window)) {
        old->hide();
        old->setObjectName(QString());
        old->deleteLater();
    }
    auto *bar = new SnackBar(window, message, std::move(color));
    bar->place();
    // Named explicitly because the static show() hides QWidget::show inside this class.
    bar->QWidget::show();
    bar->raise();
    bar->m_timer->start();

    // The opacity effect exists only while fading; when the fade ends it is removed, and
    // DeleteWhenStopped frees the animation.
    auto *effect = new QGraphicsOpacityEffect(bar);
    effect->setOpacity(0.0);
    bar->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", bar);
    fade->setDuration(180);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, bar, [bar] { bar->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return bar;
}

SnackBar *SnackBar::current(QWidget *context)
{
    if (!context)
        return nullptr;
    // Only direct children still named "snackBar"; hidden ones are skipped below.
    const auto bars = context->window()->findChildren<SnackBar *>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly);
    for (SnackBar *bar : bars)
        if (!bar->isHidden())
            return bar;
    return nullptr;
}

QString SnackBar::message() const { return m_message; }

QColor SnackBar::background() const { return m_color.value_or(AppTheme::current().snackDefault()); }

void SnackBar::place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    const int margin = 16;
    // At most 640 and 16 from each side: a 500-pixel window gives 468, and the label gets 468 - 32
    // = 436 for the layout's side margins (never below 40).
    const int width = std::min(window->width() - 2 * margin, 640);
    m_label->setFixedWidth(std::max(40, width - 32));
    // The layout's height for that width, so a wrapped message gets its lines; the size hint
    // serves when it reports none.
    const int height = layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
    // Centred horizontally, its bottom 16 pixels above the window's.
    setGeometry((window->width() - width) / 2, window->height() - margin - height, width, height);
}

void SnackBar::dismiss()
{
    hide();
    setObjectName(QString());
    // The same order as a replacement in show(): hidden and unnamed before deletion.
    deleteLater();
}

void SnackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, background());
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, [this] { raise(); });
    return QWidget::eventFilter(watched, event);
}

// A press anywhere on the bar dismisses it before the timer does.
void SnackBar::mousePressEvent(QMouseEvent *) { dismiss(); }

} // namespace qc
