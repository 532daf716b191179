/*
 * Builds the sign-in screen: a scroll area holding a centred LoginCard with the two fields, a
 * sign-in button with a progress ring inside it and a footer, plus a theme button floating over
 * the top-left corner. The page mirrors the session and theme controllers through their changed
 * signals and syncs once at construction so the first state shows. submit checks the fields,
 * awaits the session's login and shows a snack bar on a refusal. On the first show, a PopIn
 * overlay animates a snapshot of the card while the real card is kept transparent by an opacity
 * effect.
 */
#include "features/auth/login_page.h"

#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_controller.h"
#include "core/utils/responsive.h"
#include "core/widgets/credit_footer.h"
#include "core/widgets/icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/section_header.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_field.h"
#include "features/auth/session_controller.h"

#include <QAction>
#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qc {

namespace {

// The card widget's rect includes this padding on every side; its paint insets by it, and its
// layout margins and width add it back.
constexpr int kShadow = 22; // room around the card for its soft shadow

// The sign-in card: surface colour, 24-pixel corners, a divider-coloured border, a soft shadow.
class LoginCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
        // Layers of faint rounded boxes, a little lower than the card, make the shadow.
        p.setPen(Qt::NoPen);
        // Eleven layers, i = 22, 20, …, 2. Each grows i pixels outward, is shifted 8 down, is
        // rounded by 24 + i and is clipped to the widget. The faint fills pile up, so the shadow
        // darkens toward the card.
        for (int i = kShadow; i > 0; i -= 2) {
            QPainterPath layer;
            layer.addRoundedRect(card.adjusted(-i, -i + 8, i, i + 8).intersected(QRectF(rect())), 24 + i, 24 + i);
            p.fillPath(layer, QColor(0, 0, 0, theme.isDark() ? 6 : 3));
        }
        QPainterPath path;
        // The half-pixel inset puts the one-pixel border on pixel centres so it is drawn sharp.
        path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
        p.fillPath(path, theme.surface());
        p.setPen(QPen(theme.divider(), 1));
        p.drawPath(path);
    }
};

// Draws a picture of the card growing from 90 % with a slight overshoot while it fades in.
class PopIn : public QWidget {
public:
    PopIn(QWidget *host, QWidget *target) : QWidget(host), m_target(target)
    {
        // The overlay covers the whole host, so it lets mouse events through to the page beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The picture is taken before the opacity effect makes the card transparent.
        m_picture = target->grab();
        setGeometry(host->rect());
        // The real card stays in place at opacity 0, so only the picture shows until the animation
        // ends.
        auto *effect = new QGraphicsOpacityEffect(target);
        effect->setOpacity(0.0);
        target->setGraphicsEffect(effect);
        auto *anim = new QVariantAnimation(this);
        anim->setDuration(500);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toReal();
            update();
        });
        // Removing the effect lets Qt delete it and shows the real card again. The QPointer guards
        // against a card destroyed meanwhile, and deleteLater removes the overlay.
        connect(anim, &QVariantAnimation::finished, this, [this] {
            if (m_target)
                m_target->setGraphicsEffect(nullptr);
            deleteLater();
        });
        show();
        raise();
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_target)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // At t = 0 the scale is 0.9. OutBack overshoots past 1 late in the run, so the card grows
        // slightly beyond full size before settling at exactly 1.
        const qreal scale = 0.9 + 0.1 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(m_t);
        // The picture is fully opaque from t ≈ 0.71, about 357 ms into the 500.
        p.setOpacity(std::clamp(m_t * 1.4, 0.0, 1.0));
        // The card's top-left in the host's coordinates, which are also the overlay's, since the
        // overlay covers the host's rect.
        const QRectF at(m_target->mapTo(parentWidget(), QPoint(0, 0)), m_target->size());
        const QPointF c = at.center();
        // Scaling about the card's centre makes it grow outward evenly.
        p.translate(c);
        p.scale(scale, scale);
        p.translate(-c);
        p.drawPixmap(at.topLeft(), m_picture);
    }

private:
    QPointer<QWidget> m_target;
    QPixmap m_picture;
    qreal m_t = 0.0;
};

} // namespace

// The page holds references to both controllers, so the registry's objects must outlive it.
LoginPage::LoginPage(QWidget *parent)
    : QWidget(parent), m_session(AppRegistry::current().get<SessionController>()),
      m_theme(AppRegistry::current().theme())
{
    setObjectName(QStringLiteral("loginPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With no fill in the viewport, the gradient painted by paintEvent shows through the scroll
    // area.
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("scrollContent"));
    content->setAutoFillBackground(false);
    auto *centre = new QVBoxLayout(content);
    // The stretches above and below centre the card vertically when the window is taller than the
    // card, and leave it scrollable when it is shorter.
    centre->addStretch(1);
    m_card = new LoginCard(content);
    m_card->setMaximumWidth(460 + 2 * kShadow);
    centre->addWidget(m_card, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    m_scroll->setWidget(content);

    auto *col = new QVBoxLayout(m_card);
    // The margins add kShadow so the fields sit 32 pixels inside the painted card, not in its
    // shadow padding.
    col->setContentsMargins(kShadow + 32, kShadow + 32, kShadow + 32, kShadow + 32);
    col->setSpacing(0);

    col->addWidget(new GradientIcon(QStringLiteral("biotech"), 40, 16, 20, m_card), 0, Qt::AlignHCenter);
    col->addSpacing(16);
    auto *name = new QLabel(QStringLiteral("Orvanta"), m_card);
    name->setAlignment(Qt::AlignCenter);
    setTextStyle(name, TextStyle::displayLarge);
    col->addWidget(name);
    auto *tagline = new QLabel(QStringLiteral("سیستم مدیریت کنترل کیفیت آزمایشگاه"), m_card);
    tagline->setAlignment(Qt::AlignCenter);
    setTextStyle(tagline, TextStyle::bodySmall);
    col->addWidget(tagline);
    col->addSpacing(28);

    m_user = new TextField(QStringLiteral("نام کاربری"), QStringLiteral("person"), m_card);
    m_user->setLeftToRight(true);
    col->addWidget(m_user);
    col->addSpacing(14);
    m_password = new TextField(QStringLiteral("رمز عبور"), QStringLiteral("lock"), m_card);
    m_password->setLeftToRight(true);
    // Starts hidden, in step with m_passwordHidden's initial true; togglePasswordHidden flips both
    // together.
    m_password->setHidden(true);
    m_eye = m_password->addEndAction(QStringLiteral("visibility"), QString());
    col->addWidget(m_password);
    col->addSpacing(22);

    m_button = new QPushButton(QStringLiteral("ورود به سیستم"), m_card);
    m_button->setFixedHeight(52);
    m_button->setCursor(Qt::PointingHandCursor);
    // The ring is laid out inside the button itself, and syncBusy clears the label while busy so
    // only the ring shows.
    auto *buttonRow = new QHBoxLayout(m_button);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_ring = new ProgressRing(22, QColor(Qt::white), m_button);
    m_ring->hide();
    buttonRow->addWidget(m_ring, 0, Qt::AlignCenter);
    col->addWidget(m_button);
    col->addSpacing(22);

    auto *divider = new QFrame(m_card);
    divider->setProperty("divider", true);
    divider->setFixedHeight(1);
    col->addWidget(divider);
    col->addSpacing(14);
    col->addWidget(new CreditFooter(false, m_card));

    // The button is outside every layout, so placeCorner positions it by hand and keeps it above
    // the scroll area.
    m_themeButton = new QToolButton(this);
    m_themeButton->setToolTip(QStringLiteral("تغییر تم"));
    m_themeButton->setIconSize(QSize(22, 22));
    m_themeButton->setCursor(Qt::PointingHandCursor);
    connect(m_themeButton, &QToolButton::clicked, &m_theme, &ThemeController::toggle);

    connect(m_user, &TextField::returnPressed, this, [this] { m_password->edit()->setFocus(); });
    // The task is not awaited; submit runs on its own, and its guards handle repeats and the
    // page's destruction.
    connect(m_password, &TextField::returnPressed, this, [this] { (void)submit(); });
    connect(m_button, &QPushButton::clicked, this, [this] { (void)submit(); });
    connect(m_eye, &QAction::triggered, this, &LoginPage::togglePasswordHidden);
    connect(&m_session, &SessionController::changed, this, &LoginPage::syncBusy);
    connect(&m_theme, &ThemeController::changed, this, &LoginPage::syncTheme);
    // Both syncs run once so the button, ring and icon match the controllers before any changed
    // signal arrives.
    syncBusy();
    syncTheme();
}

void LoginPage::togglePasswordHidden()
{
    m_passwordHidden = !m_passwordHidden;
    m_password->setHidden(m_passwordHidden);
    // An open eye while hidden, a crossed-out one while shown.
    m_password->setActionIcon(m_eye, m_passwordHidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
}

void LoginPage::syncBusy()
{
    const bool busy = m_session.busy();
    // Disabling the button while busy keeps a second click from starting another sign-in.
    m_button->setEnabled(!busy);
    m_button->setText(busy ? QString() : QStringLiteral("ورود به سیستم"));
    m_ring->setVisible(busy);
}

void LoginPage::syncTheme()
{
    // A sun while the dark theme is in force, a moon otherwise.
    m_themeButton->setIcon(tintedIcon(m_theme.isDark() ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"),
                                      m_theme.isDark() ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x0F, 0x17, 0x2A)));
    update();
}

QCoro::Task<> LoginPage::submit()
{
    // Enter in the password field can arrive while a sign-in runs; this returns before the fields
    // are touched.
    if (m_session.busy())
        co_return;
    const QString user = m_user->text();
    const QString password = m_password->text();
    // Both errors are set or cleared before returning, so two empty fields show two messages at
    // once. The user name is judged after trimming, the password as typed.
    m_user->setError(user.trimmed().isEmpty() ? QStringLiteral("نام کاربری را وارد کنید") : QString());
    m_password->setError(password.isEmpty() ? QStringLiteral("رمز عبور را وارد کنید") : QString());
    if (user.trimmed().isEmpty() || password.isEmpty())
        co_return;

    // The page may be destroyed during the await. The local reference lets the code after it reach
    // the session without going through a deleted this.
    QPointer<LoginPage> self(this);
    SessionController &session = m_session;
    bool ok = false;
    try {
        QCoro::Task<bool> login = session.login(user, password);
        ok = co_await std::move(login);
    } catch (...) {
        // login() turns every failure into its message (below); nothing else is expected here.
        ok = false;
    }
    // On success there is nothing to show. On failure the session's message is used, or a fixed
    // text when it has none.
    if (ok || !self)
        co_return;
    SnackBar::show(this, session.error().value_or(QStringLiteral("خطا در ورود")), colors::error);
}

void LoginPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // From the top-right corner to the bottom-left one.
    QLinearGradient g(QPointF(width(), 0), QPointF(0, height()));
    if (m_theme.isDark()) {
        g.setColorAt(0, QColor(0x0B, 0x12, 0x20));
        g.setColorAt(1, QColor(0x1B, 0x27, 0x40));
    } else {
        g.setColorAt(0, QColor(0xEA, 0xF2, 0xFF));
        g.setColorAt(1, QColor(0xF6, 0xF8, 0xFB));
    }
    p.fillRect(rect(), g);
}

void LoginPage::placeCorner()
{
    m_themeButton->adjustSize();
    m_themeButton->move(12, 12);
    m_themeButton->raise();
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // 16-pixel margins on a mobile-sized width, 24 otherwise, applied around the scroll content.
    const int margin = Responsive::isMobile(Responsive::forWidth(width())) ? 16 : 24;
    if (auto *content = m_scroll->widget())
        content->layout()->setContentsMargins(margin, margin, margin, margin);
    // 420 wide where there is room, narrower on a small window.
    const int room = width() - 2 * margin - 12;
    // With width 400 and margin 16, room is 356, so the card is 356 wide. At 1000 it stops at 420
    // + 44 = 464. At 250 room is 206, yet the card stays 260 wide and the area scrolls.
    m_card->setFixedWidth(std::min(420 + 2 * kShadow, std::max(260, room)));
    placeCorner();
}

void LoginPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeCorner();
    // Focus and the pop-in happen on the first show only. The zero timer waits until the layout
    // has given the card its geometry before the picture is grabbed.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_user->edit()->setFocus();
    QTimer::singleShot(0, this, [this] { popIn(); });
}

void LoginPage::popIn()
{
    // The page or card may have been hidden before the deferred call ran.
    if (!isVisible() || !m_card->isVisible())
        return;
    // The overlay is a child of the page and deletes itself when its animation finishes.
    new PopIn(this, m_card);
}

} // namespace qc
