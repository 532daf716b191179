// The sign-in screen: a card on a soft gradient with the user-name and password fields, the
// sign-in button and the designer credit line; a theme button in the corner.
#pragma once

#include <QCoroTask>
#include <QWidget>

class QAction;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace qc {

class ProgressRing;
class SessionController;
class TextField;
class ThemeController;

class LoginPage : public QWidget {
    Q_OBJECT
public:
    // Uses the session and theme controllers of the current registry.
    explicit LoginPage(QWidget *parent = nullptr);

    TextField *userField() const { return m_user; }
    TextField *passwordField() const { return m_password; }
    QPushButton *signInButton() const { return m_button; }
    QToolButton *themeButton() const { return m_themeButton; }
    QAction *eyeAction() const { return m_eye; }
    QWidget *card() const { return m_card; }
    bool isPasswordHidden() const { return m_passwordHidden; }

    // Checks the fields and signs in (the button and Enter in the password field).
    QCoro::Task<> submit();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void syncBusy();
    void syncTheme();
    void togglePasswordHidden();
    void placeCorner();
    void popIn();

    SessionController &m_session;
    ThemeController &m_theme;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_card = nullptr;
    TextField *m_user = nullptr;
    TextField *m_password = nullptr;
    QAction *m_eye = nullptr;
    QPushButton *m_button = nullptr;
    ProgressRing *m_ring = nullptr;
    QToolButton *m_themeButton = nullptr;
    bool m_passwordHidden = true;
    bool m_shownOnce = false;
};

} // namespace qc
