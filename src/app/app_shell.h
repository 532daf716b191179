// The main window after sign-in: the navigation of the modules the signed-in user may see,
// the bar with the selected module's title, and the selected module's page. Wide windows show
// the navigation as a column; compact ones a title bar whose menu opens it in a side drawer.
#pragma once

#include "core/module/app_module.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace qc {

class ElidedLabel;

class SessionController;
class SideDrawer;
class ThemeController;

// One module in the navigation: icon and title in a row with 12-pixel corners.
class NavItem : public QAbstractButton {
    Q_OBJECT
public:
    NavItem(const AppModule *module, QWidget *parent = nullptr);
    const AppModule *module() const { return m_module; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    const AppModule *m_module;
    bool m_selected = false;
    bool m_hover = false;
    qreal m_level = 0.0; // 0 plain, 1 selected; animated
    QVariantAnimation *m_anim = nullptr;
};

// The navigation column: header, the module list, the signed-in user, the credit line.
class NavList : public QWidget {
    Q_OBJECT
public:
    explicit NavList(QWidget *parent = nullptr);

    void setModules(const std::vector<const AppModule *> &modules);
    const std::vector<const AppModule *> &modules() const { return m_modules; }
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selectedIndex; }
    std::function<void(int)> onSelect;

    // Shows the signed-in user (none: "؟").
    void refreshUser();
    QList<NavItem *> items() const { return m_items; }
    QToolButton *signOutButton() const { return m_signOut; }
    QLabel *avatarLabel() const { return m_avatar; }
    QLabel *userNameLabel() const;
    QLabel *roleLabelWidget() const { return m_role; }

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *event) override;

private:
    std::vector<const AppModule *> m_modules;
    int m_selectedIndex = 0;
    QList<NavItem *> m_items;
    QVBoxLayout *m_itemsLayout = nullptr;
    QLabel *m_avatar = nullptr;
    ElidedLabel *m_userName = nullptr;
    QLabel *m_role = nullptr;
    QToolButton *m_signOut = nullptr;
};

// The bar over the page in wide windows: the module's title and the theme button.
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(ThemeController &theme, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const;
    QToolButton *themeButton() const { return m_themeButton; }
    void syncTheme();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ThemeController &m_theme;
    QLabel *m_title = nullptr;
    QToolButton *m_themeButton = nullptr;
};

class AppShell : public QWidget {
    Q_OBJECT
public:
    // Uses the session and theme controllers of the current registry.
    explicit AppShell(QWidget *parent = nullptr);

    const std::vector<const AppModule *> &visibleModules() const { return m_modules; }
    int selectedIndex() const { return m_selectedIndex; }
    // Shows the module at this position of the visible list (and closes the drawer).
    void select(int index);
    QString currentModuleId() const;
    QWidget *currentPage() const { return m_page; }

    bool isCompactLayout() const { return m_compact; }
    NavList *navList() const { return m_nav; }
    TopBar *topBar() const { return m_topBar; }
    QWidget *titleBar() const { return m_titleBar; }
    QToolButton *menuButton() const { return m_menuButton; }
    SideDrawer *drawer() const { return m_drawer; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void refreshModules();
    void applyLayout();
    void showPage(bool animate);

    SessionController &m_session;
    ThemeController &m_theme;
    std::vector<const AppModule *> m_modules;
    int m_selectedIndex = 0;
    bool m_compact = false;
    bool m_layoutKnown = false;

    QWidget *m_navColumn = nullptr;
    QWidget *m_divider = nullptr;
    QVBoxLayout *m_navColumnLayout = nullptr;
    NavList *m_nav = nullptr;
    QWidget *m_titleBar = nullptr;
    QToolButton *m_menuButton = nullptr;
    TopBar *m_topBar = nullptr;
    QWidget *m_pageHost = nullptr;
    QVBoxLayout *m_pageLayout = nullptr;
    QPointer<QWidget> m_page;
    QString m_pageId;
    SideDrawer *m_drawer = nullptr;
};

} // namespace qc
