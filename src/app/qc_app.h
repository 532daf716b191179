// The root of the interface: one window, right to left, themed, holding the home content
// (the sign-in screen or the main shell).
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedLayout;

namespace qc {

class AppRegistry;
class SystemColorScheme;

class QcApp : public QWidget {
    Q_OBJECT
public:
    explicit QcApp(QWidget *parent = nullptr);

    ~QcApp() override;

    // Starts the interface content over the filled registry (the last step of start-up):
    // applies the theme in force and follows its changes (200 ms), and shows the sign-in
    // screen or the main shell as the session says (350 ms cross-fade; a fresh shell at every
    // sign-in, a fresh sign-in screen at every sign-out).
    void start(AppRegistry &registry);
    AppRegistry *registry() const { return m_registry; }

    // The content shown now (nullptr while there is nothing to show).
    QWidget *homeContent() const { return m_content; }

    // Replaces the home content (the old one is deleted).
    void setHomeContent(QWidget *content);

    // "login", "shell", or empty before start().
    QString homeKind() const { return m_kind; }

private:
    void syncHome();
    void applyTheme(bool animate);

    std::unique_ptr<SystemColorScheme> m_systemScheme;
    QString m_kind;
    std::optional<qint64> m_shellUserId;
    AppRegistry *m_registry = nullptr;
    QStackedLayout *m_stack = nullptr;
    QPointer<QWidget> m_content;
};

// Application-wide set-up that every run shares (tests too): direction, locale,
// Qt's Persian translations and the two fonts.
void installLocaleAndFonts();

// Step 3 of start-up: size, centre on the display under the pointer, limits, title, show.
void prepareWindow(QWidget &window);

} // namespace qc
