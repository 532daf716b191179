// Helpers for widget tests: waiting for the event loop, a registry over a temporary database
// with a theme controller that stores its mode like the program does.
#pragma once

#include "core/registry/app_registry.h"
#include "core/theme/system_color_scheme.h"
#include "core/theme/theme_controller.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include <functional>
#include <memory>

namespace qc::test {

// Processes events until pred() holds or the time runs out; returns pred().
inline bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeoutMs)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

// The text the visible tooltip shows a reader (its markup read as the tooltip reads it); empty
// when no tooltip is shown.
inline QString shownToolTip()
{
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// The named child of within as it paints once the deletes and layouts that wait in the event
// queue are done; an empty image when there is none.
inline QImage settledImage(QWidget *within, const QString &name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *child = within->findChild<QWidget *>(name);
    return child ? child->grab().toImage() : QImage();
}

// Stores theme_mode through the database worker without waiting, as start-up does.
inline ThemeController::Persist persistInto(AppDatabase &db)
{
    return [&db](const QString &key, const QString &value) {
        (void)db.run([key, value](sqlite::Connection &c) {
            c.execute(QStringLiteral("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)"), {key, value});
        });
    };
}

// A temporary database, a theme controller over it, a fake system scheme and the registry,
// made current for the test's lifetime.
class UiFixture {
public:
    explicit UiFixture(ThemeMode mode = ThemeMode::light)
        : theme(mode, persistInto(database.db())), registry(database.db(), theme)
    {
        theme.setSystemScheme(&system);
        AppRegistry::setCurrent(&registry);
    }
    ~UiFixture()
    {
        if (AppRegistry::hasCurrent() && &AppRegistry::current() == &registry)
            AppRegistry::setCurrent(nullptr);
    }

    AppDatabase &db() { return database.db(); }

    TempDatabase database;
    FixedColorScheme system;
    ThemeController theme;
    AppRegistry registry;
};

} // namespace qc::test
