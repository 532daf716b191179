/*
 * Frames the application window: a navigation column of module entries with the signed-in user and
 * a credit line, a top bar with the page title and a theme toggle, and a host for the selected
 * module's page. AppShell asks ModuleRegistry for the modules visible to the session, hands them
 * to NavList, and NavList reports clicks back through onSelect to select(), which rebuilds the
 * page in showPage. applyLayout moves the one NavList between the fixed column and a SideDrawer as
 * the width turns compact or wide, swapping the TopBar for a TitleBar with a menu button. Session
 * and theme signals refresh the modules, the user row and the icons.
 */
#include "app/app_shell.h"

#include "app/module_registry.h"
#include "core/database/installation.h"
#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_controller.h"
#include "core/utils/responsive.h"
#include "core/utils/text.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/credit_footer.h"
#include "core/widgets/cross_fade.h"
#include "core/widgets/icons.h"
#include "core/widgets/section_header.h"
#include "core/widgets/side_drawer.h"
#include "features/auth/session_controller.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qc {

namespace {

// Returns a one-pixel line tagged with the "divider" property. Its width is fixed when vertical
// and its height otherwise, and the caller adds it to a layout.
QFrame *divider(QWidget *parent, bool vertical = false)
{
    auto *line = new QFrame(parent);
    line->setProperty("divider", true);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

// The tappable area (8-pixel corners) around the credit line of the navigation column.
class CreditArea : public QWidget {
public:
    explicit CreditArea(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QVBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->addWidget(new CreditFooter(true, this));
        // The pointing cursor appears only when there is a designer site, the same condition
        // paintEvent checks before drawing the hover.
        if (installation::hasDesignerSite())
            setCursor(Qt::PointingHandCursor);
        setToolTip(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Nothing is drawn unless the area is hovered and there is a site to open.
        if (!m_hover || !installation::hasDesignerSite())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        // The hover shows as the text colour at 5 % opacity, in a rectangle with 8-pixel rounded
        // corners.
        p.fillPath(path, withAlpha(AppTheme::current().text(), 0.05));
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hover = false;
        update();
    }
    // Accepting the press keeps it from passing to the parent, so this widget gets the matching
    // release.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The site opens only on a left-button release inside the area, so dragging out before
        // releasing cancels the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            openDesignerSite();
    }

private:
    bool m_hover = false;
};

// A panel in the surface colour with a bottom border (bars).
void paintBar(QWidget *w)
{
    // Fills the whole widget with the surface colour, then draws a one-pixel divider-coloured line
    // on its bottom row (y = height − 1).
    QPainter p(w);
    const AppTheme &theme = AppTheme::current();
    p.fillRect(w->rect(), theme.surface());
    p.fillRect(QRect(0, w->height() - 1, w->width(), 1), theme.divider());
}

// Serves as the compact layout's title bar and paints itself like the TopBar.
class TitleBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { paintBar(this); }
};

} // namespace

// ---- NavItem ------------------------------------------------------------------------------

NavItem::NavItem(const AppModule *module, QWidget *parent) : QAbstractButton(parent), m_module(module)
{
    setText(module->title());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(module->title());
    // A 200 ms animation moves m_level between 0 and 1, and every step repaints, so selection
    // fades in and out.
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(200);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_level = v.toReal();
        update();
    });
}

void NavItem::setSelected(bool selected)
{
    // A call with the current state does nothing and does not restart the animation.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_anim->stop();
    // Starting from the present m_level means a reversal in mid-fade continues from where it is
    // instead of jumping.
    m_anim->setStartValue(m_level);
    m_anim->setEndValue(selected ? 1.0 : 0.0);
    if (isVisible()) {
        m_anim->start();
    } else {
        // A hidden item jumps straight to the end level, because an animation there would run
        // unseen.
        m_level = selected ? 1.0 : 0.0;
        update();
    }
}

// Together with the fixed vertical size policy, every item stays 46 pixels tall while stretching
// across the list.
QSize NavItem::sizeHint() const { return QSize(200, 46); }

void NavItem::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void NavItem::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void NavItem::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // The primary tint grows with m_level up to 12 % opacity. The hover tint is added only to
    // unselected items.
    if (m_level > 0)
        p.fillPath(path, withAlpha(theme.primary(), 0.12 * m_level));
    if (m_hover && !m_selected)
        p.fillPath(path, withAlpha(theme.text(), 0.05));

    // Icon and text colours are mixed by the same m_level as the background tint, so all three
    // change together during the fade.
    const QColor iconColor = mixColors(theme.icon(), theme.primary(), m_level);
    const QColor textColor = mixColors(theme.text(), theme.primary(), m_level);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int iconSize = 22, pad = 14, gap = 12;
    // The icon sits 14 pixels from the leading edge. At a width of 200 it starts at x = 14 left to
    // right and at x = 200 − 14 − 22 = 164 right to left, centred vertically.
    const QRectF iconBox(rtl ? width() - pad - iconSize : pad, (height() - iconSize) / 2.0, iconSize, iconSize);
    paintIcon(p, m_module->icon(), iconColor, iconBox);
    QFont f = AppTheme::font(TextStyle::labelLarge);
    f.setWeight(m_selected ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(textColor);
    // The text box is width − 62 wide (2·14 padding, a 22-pixel icon, a 12-pixel gap), so 138 at
    // width 200. Left to right it starts at 48. Right to left it spans 14 to 152, ending 12 pixels
    // before the icon.
    const QRect textBox = rtl ? QRect(pad, 0, width() - 2 * pad - iconSize - gap, height())
                              : QRect(pad + iconSize + gap, 0, width() - 2 * pad - iconSize - gap, height());
    // Absolute alignment: the title stands beside its icon whatever the painter's direction.
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
}

// ---- NavList ------------------------------------------------------------------------------

NavList::NavList(QWidget *parent) : QWidget(parent)
{
    // Builds, top to bottom: the header with name and version, a scrollable item list, the user
    // row with sign-out, and the credit area.
    setObjectName(QStringLiteral("navList"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 20, 18, 18);
    headerRow->setSpacing(12);
    headerRow->addWidget(new GradientIcon(QStringLiteral("biotech"), 24, 9, 12, header));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    auto *product = new QLabel(QStringLiteral("Orvanta"), header);
    setTextStyle(product, TextStyle::titleLarge);
    alignToStart(product);
    names->addWidget(product);
    auto *version = new QLabel(QStringLiteral("v1.6.0"), header);
    setTextStyle(version, TextStyle::bodySmall);
    alignToStart(version);
    names->addWidget(version);
    headerRow->addLayout(names, 1);
    col->addWidget(header);
    col->addWidget(divider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With horizontal scrolling off, the items take the viewport's width and are elided rather
    // than scrolled.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("scrollContent"));
    m_itemsLayout = new QVBoxLayout(list);
    m_itemsLayout->setContentsMargins(12, 12, 12, 12);
    m_itemsLayout->setSpacing(4);
    // The trailing stretch keeps the items at the top. setModules inserts items at indices before
    // it.
    m_itemsLayout->addStretch(1);
    scroll->setWidget(list);
    col->addWidget(scroll, 1);
    col->addWidget(divider(this));

    auto *userRow = new QWidget(this);
    auto *row = new QHBoxLayout(userRow);
    row->setContentsMargins(16, 12, 12, 8);
    row->setSpacing(10);
    m_avatar = new QLabel(userRow);
    m_avatar->setFixedSize(40, 40);
    m_avatar->setAlignment(Qt::AlignCenter);
    // Plain text, so a user's initial is never read as rich text.
    m_avatar->setTextFormat(Qt::PlainText);
    row->addWidget(m_avatar);
    auto *who = new QVBoxLayout;
    who->setSpacing(0);
    m_userName = new ElidedLabel(QString(), userRow);
    setTextStyle(m_userName, TextStyle::titleSmall);
    who->addWidget(m_userName);
    m_role = new QLabel(userRow);
    m_role->setTextFormat(Qt::PlainText);
    setTextStyle(m_role, TextStyle::bodySmall);
    who->addWidget(m_role);
    row->addLayout(who, 1);
    m_signOut = new QToolButton(userRow);
    m_signOut->setToolTip(QStringLiteral("خروج"));
    m_signOut->setIconSize(QSize(20, 20));
    m_signOut->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_signOut);
    col->addWidget(userRow);

    auto *credit = new CreditArea(this);
    auto *creditWrap = new QHBoxLayout;
    creditWrap->setContentsMargins(8, 0, 8, 10);
    creditWrap->addWidget(credit);
    col->addLayout(creditWrap);

    connect(m_signOut, &QToolButton::clicked, this, [] {
        if (AppRegistry::hasCurrent())
            AppRegistry::current().get<SessionController>().logout();
    });
    // Fills the user row once at construction. Later fills come from AppShell on session changes
    // and from palette changes.
    refreshUser();
}

void NavList::setModules(const std::vector<const AppModule *> &modules)
{
    // Old items are deleted later rather than at once. Each new item captures its own index, which
    // onSelect passes back.
    for (NavItem *item : m_items)
        item->deleteLater();
    m_items.clear();
    m_modules = modules;
    for (int i = 0; i < int(modules.size()); ++i) {
        auto *item = new NavItem(modules[size_t(i)], this);
        // Selection is reapplied from the stored index, so rebuilt items keep the current module
        // highlighted.
        item->setSelected(i == m_selectedIndex);
        connect(item, &NavItem::clicked, this, [this, i] {
            if (onSelect)
                onSelect(i);
        });
        m_itemsLayout->insertWidget(i, item);
        m_items.push_back(item);
    }
}

void NavList::setSelectedIndex(int index)
{
    // The index is stored even when out of range. Then no item is selected, and a later setModules
    // uses the stored value again.
    m_selectedIndex = index;
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setSelected(i == index);
}

QLabel *NavList::userNameLabel() const { return m_userName; }

void NavList::refreshUser()
{
    const AppTheme &theme = AppTheme::current();
    std::optional<User> user;
    // Without a current registry there is no user: the avatar shows a fixed placeholder character,
    // and the name and role stay empty.
    if (AppRegistry::hasCurrent())
        user = AppRegistry::current().get<SessionController>().user();
    // Gives the 40×40 avatar a 20-pixel radius, which makes it a circle, filled with primary at 15
    // % opacity.
    const QString avatarCss = QStringLiteral("background: %1; border-radius: 20px; color: %2; font-size: 12pt;"
                                             " font-weight: 700;")
                                  .arg(withAlpha(theme.primary(), 0.15).name(QColor::HexArgb), theme.primary().name());
    m_avatar->setStyleSheet(avatarCss);
    const QString initial = user ? firstCharacter(user->fullName) : QStringLiteral("؟");
    // firstCharacter can return an empty string; the label then shows an icon at the screen's
    // pixel ratio instead of text.
    if (initial.isEmpty()) {
        // A name of nothing but blanks: a neutral figure instead of a letter.
        m_avatar->setText(QString());
        m_avatar->setPixmap(iconPixmap(QStringLiteral("person"), theme.primary(), 22, devicePixelRatioF()));
    } else {
        // Clears the pixmap before setting the text, so no earlier icon stays behind the letter.
        m_avatar->setPixmap(QPixmap());
        m_avatar->setText(initial);
    }
    m_userName->setFullText(user ? userText(user->fullName) : QString());
    m_userName->setStyleSheet(QStringLiteral("color: %1;").arg(theme.text().name()));
    m_role->setText(user ? roleLabel(user->role) : QString());
    m_signOut->setIcon(tintedIcon(QStringLiteral("logout"), theme.icon()));
}

void NavList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::current().surface());
}

void NavList::changeEvent(QEvent *event)
{
    // Colours are baked into stylesheets and icons when refreshUser runs, so a palette change
    // rebuilds them.
    if (event->type() == QEvent::PaletteChange)
        refreshUser();
    QWidget::changeEvent(event);
}

// ---- TopBar -------------------------------------------------------------------------------

TopBar::TopBar(ThemeController &theme, QWidget *parent) : QWidget(parent), m_theme(theme)
{
    // The bottom margin of 1 keeps the contents off the one-pixel line that paintBar draws.
    setFixedHeight(64);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 16, 1);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    setTextStyle(m_title, TextStyle::titleLarge);
    row->addWidget(m_title, 1);
    m_themeButton = new QToolButton(this);
    m_themeButton->setIconSize(QSize(22, 22));
    m_themeButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_themeButton);
    // The button only toggles the controller. The controller's changed signal runs syncTheme,
    // which is also called once here for the first icon.
    connect(m_themeButton, &QToolButton::clicked, &m_theme, &ThemeController::toggle);
    connect(&m_theme, &ThemeController::changed, this, &TopBar::syncTheme);
    syncTheme();
}

void TopBar::setTitle(const QString &title) { m_title->setText(title); }
QString TopBar::title() const { return m_title->text(); }

void TopBar::syncTheme()
{
    // The button shows the mode it would switch to: in dark mode the light_mode icon with its
    // tooltip, otherwise dark_mode.
    const bool dark = m_theme.mode() == ThemeMode::dark;
    const QColor iconColor = m_theme.isDark() ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B);
    m_themeButton->setIcon(tintedIcon(dark ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"), iconColor));
    m_themeButton->setToolTip(dark ? QStringLiteral("حالت روشن") : QStringLiteral("حالت تیره"));
}

void TopBar::paintEvent(QPaintEvent *) { paintBar(this); }

// ---- AppShell -----------------------------------------------------------------------------

AppShell::AppShell(QWidget *parent)
    : QWidget(parent), m_session(AppRegistry::current().get<SessionController>()),
      m_theme(AppRegistry::current().theme())
{
    setObjectName(QStringLiteral("appShell"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_navColumn = new QWidget(this);
    // The wide layout's navigation column is fixed at 250 pixels. In the compact layout it is
    // hidden.
    m_navColumn->setFixedWidth(250);
    m_navColumnLayout = new QVBoxLayout(m_navColumn);
    m_navColumnLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_navColumn);
    m_divider = divider(this, true);
    row->addWidget(m_divider);

    auto *content = new QWidget(this);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_titleBar = new TitleBar(content);
    m_titleBar->setFixedHeight(56);
    auto *titleRow = new QHBoxLayout(m_titleBar);
    titleRow->setContentsMargins(8, 0, 16, 1);
    m_menuButton = new QToolButton(m_titleBar);
    m_menuButton->setToolTip(QStringLiteral("منو"));
    m_menuButton->setIconSize(QSize(24, 24));
    m_menuButton->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(m_menuButton);
    auto *product = new QLabel(QStringLiteral("Orvanta"), m_titleBar);
    setTextStyle(product, TextStyle::titleLarge);
    titleRow->addWidget(product);
    titleRow->addStretch(1);
    col->addWidget(m_titleBar);

    m_topBar = new TopBar(m_theme, content);
    col->addWidget(m_topBar);

    m_pageHost = new QWidget(content);
    m_pageLayout = new QVBoxLayout(m_pageHost);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_pageHost, 1);
    row->addWidget(content, 1);

    // NavList is created without a parent. applyLayout gives it one, either the column or the
    // drawer.
    m_nav = new NavList;
    m_nav->onSelect = [this](int index) { select(index); };
    m_drawer = new SideDrawer(this);

    connect(m_menuButton, &QToolButton::clicked, m_drawer, &SideDrawer::open);
    // A session change can alter the visible modules and the user, so both are refreshed.
    connect(&m_session, &SessionController::changed, this, [this] {
        refreshModules();
        m_nav->refreshUser();
    });
    connect(&m_theme, &ThemeController::changed, this, [this] {
        m_menuButton->setIcon(tintedIcon(QStringLiteral("menu"), m_theme.theme().text()));
    });
    // Sets the first icon; the connection above only handles later theme changes.
    m_menuButton->setIcon(tintedIcon(QStringLiteral("menu"), m_theme.theme().text()));

    // The order matters: modules first so there is something to show, then the layout, then the
    // first page without animation, since no page exists yet.
    refreshModules();
    applyLayout();
    showPage(false);
}

void AppShell::refreshModules()
{
    const auto modules = ModuleRegistry::visibleFor(m_session.isAdmin());
    // The items are rebuilt only when the visible list actually differs, so an unchanged session
    // change keeps them.
    if (modules != m_modules) {
        m_modules = modules;
        m_nav->setModules(m_modules);
    }
    // If the list shrank below the selection, the selection falls back to the first module.
    if (m_selectedIndex >= int(m_modules.size()))
        m_selectedIndex = 0;
    m_nav->setSelectedIndex(m_selectedIndex);
    // The page is rebuilt only when one is already shown and the module at the selected index is
    // no longer the one on screen.
    if (!m_modules.empty() && m_page && m_pageId != m_modules[size_t(m_selectedIndex)]->id())
        showPage(true);
}

QString AppShell::currentModuleId() const { return m_pageId; }

void AppShell::select(int index)
{
    // Indices outside the list are ignored. Any valid click closes an open drawer, even when the
    // module is already selected.
    if (index < 0 || index >= int(m_modules.size()))
        return;
    if (m_drawer->isOpen())
        m_drawer->close();
    // Choosing the module already shown keeps its page; no rebuild happens.
    if (index == m_selectedIndex && m_page)
        return;
    m_selectedIndex = index;
    m_nav->setSelectedIndex(index);
    showPage(true);
}

void AppShell::showPage(bool animate)
{
    if (m_modules.empty())
        return;
    const AppModule *module = m_modules[size_t(m_selectedIndex)];
    m_topBar->setTitle(module->title());
    // A cross-fade needs an old page and a visible host with a width, so the first page and hidden
    // hosts skip it.
    const bool canAnimate = animate && m_page && m_pageHost->isVisible() && m_pageHost->width() > 0;
    QPixmap before;
    // The old page is captured before it is removed, giving the fade its starting picture.
    if (canAnimate)
        before = m_pageHost->grab();
    if (m_page) {
        // A page that is left is released; coming back builds it afresh.
        m_pageLayout->removeWidget(m_page);
        // Hiding the page at once keeps it out of the layout and the second capture until the
        // deferred delete runs.
        m_page->hide();
        m_page->deleteLater();
    }
    QWidget *page = module->buildPage();
    page->setParent(m_pageHost);
    page->setObjectName(QStringLiteral("page_%1").arg(module->id()));
    m_pageLayout->addWidget(page);
    m_page = page;
    m_pageId = module->id();
    page->show();
    if (canAnimate) {
        // Activating the layout now gives the new page its final geometry, so the second capture
        // matches what stays on screen.
        m_pageLayout->activate();
        const QPixmap after = m_pageHost->grab();
        // Fades and slides from the old capture to the new one over 250 ms, over the background
        // colour.
        CrossFade::fadeSlide(m_pageHost, before, after, 250, 0.02, AppTheme::current().background());
    }
}

void AppShell::applyLayout()
{
    const bool compact = Responsive::isCompact(Responsive::of(this));
    // Work happens only on the first call or when compactness flips, so repeated resizes within
    // one mode cost nothing.
    if (m_layoutKnown && compact == m_compact)
        return;
    m_layoutKnown = true;
    m_compact = compact;
    if (compact) {
        // In the compact layout the one NavList leaves the column and becomes the drawer's
        // content.
        m_navColumnLayout->removeWidget(m_nav);
        m_drawer->setContent(m_nav);
    } else {
        // In the wide layout it is taken back from the drawer only if the drawer still holds it.
        // The drawer is closed and hidden, and the list returns to the column.
        if (m_drawer->content() == m_nav)
            m_drawer->takeContent();
        if (m_drawer->isOpen())
            m_drawer->close();
        m_drawer->hide();
        m_nav->setParent(m_navColumn);
        m_navColumnLayout->addWidget(m_nav);
        m_nav->show();
    }
    // Column and divider appear only in the wide layout, the title bar only in the compact one,
    // and the top bar only in the wide one.
    m_navColumn->setVisible(!compact);
    m_divider->setVisible(!compact);
    m_titleBar->setVisible(compact);
    m_topBar->setVisible(!compact);
}

void AppShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Compactness depends on size, so every resize re-checks it.
    applyLayout();
}

void AppShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing re-checks too, so the layout fits the size the window is first shown at.
    applyLayout();
}

} // namespace qc
