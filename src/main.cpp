// Orvanta: internal quality control of a medical laboratory.

#include "app/qc_app.h"
#include "core/database/app_database.h"
#include "core/registry/app_registry.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/widget_pieces.h"

#include <QApplication>
#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>

#include <memory>

namespace {

struct Run {
    std::unique_ptr<qc::QcApp> window;
    std::unique_ptr<qc::ThemeController> theme;
    std::unique_ptr<qc::AppRegistry> registry;
};

QCoro::Task<> awaitJob(qc::DatabaseJob<void> job)
{
    co_await std::move(job);
}

QString failureText(const QString &path, const std::exception &e)
{
    QString text = QStringLiteral("پایگاه داده باز نشد و برنامه بسته می‌شود.\n\n");
    if (!path.isEmpty())
        // The path reads left to right inside the right-to-left text.
        text += QStringLiteral("پرونده: \u2066") + path + QStringLiteral("\u2069\n\n");
    return text + QString::fromUtf8(e.what());
}

QCoro::Task<> startUp(Run &run)
{
    try {
        qc::AppDatabase &db = qc::AppDatabase::instance();
        co_await db.init();
        const std::optional<QString> mode = co_await db.getSetting(QStringLiteral("theme_mode"));
        run.theme = std::make_unique<qc::ThemeController>(
            qc::themeModeFromSetting(mode.value_or(QString())),
            [&db](const QString &key, const QString &value) {
                // Written without waiting; the worker still keeps it in order. The mode stays in
                // force for this run when the store fails, and the user is told it is not kept.
                qc::DatabaseJob<void> storing = db.run([key, value](qc::sqlite::Connection &c) {
                    c.execute(QStringLiteral("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)"),
                              {key, value});
                });
                qc::startDetached(QApplication::activeWindow(),
                                  QStringLiteral("انتخاب پوسته برای دفعه\u200cی بعد ذخیره نشد"),
                                  awaitJob(std::move(storing)));
            });
        run.registry = std::make_unique<qc::AppRegistry>(db, *run.theme);
        qc::AppRegistry::setCurrent(run.registry.get());
        run.window->start(*run.registry);
    } catch (const std::exception &e) {
        // Start-up stops here: the interface content never starts, and the program ends with 1.
        auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Orvanta"), failureText(qc::AppDatabase::instance().path(), e), QMessageBox::Ok,
                                    run.window.get());
        box->setTextFormat(Qt::PlainText);
        box->setLayoutDirection(Qt::RightToLeft);
        box->setWindowModality(Qt::WindowModal);
        QObject::connect(box, &QMessageBox::finished, qApp, [] { QCoreApplication::exit(1); });
        box->open();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    qc::installLocaleAndFonts();

    Run run;
    run.window = std::make_unique<qc::QcApp>();
    qc::prepareWindow(*run.window);

    QCoro::Task<> started = startUp(run);
    const int status = app.exec();
    run.window.reset();
    run.registry.reset();
    return status;
}
