// A database of years of work on one lot and analyte for the benchmarks that measure how a screen
// grows with the stored results: n results over the two years before kSeriesNow, judged and
// written back by the program's own evaluation (verdicts, open violations), one violation in ten
// resolved with its corrective action. Made once per n and kept in the temp folder (a million
// results take a while); every use opens a fresh copy, with a registry over it made current.
#pragma once

#include "core/database/app_database.h"
#include "core/registry/app_registry.h"
#include "core/constants/lot_status.h"
#include "core/utils/clock.h"
#include "features/auth/session_controller.h"
#include "features/biochemistry/biochem_service.h"
#include "features/controls/controls_repository.h"
#include "support/run_sync.h"
#include "support/ui_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>

namespace qc::bench {

// Stores n results of one lot and analyte in one transaction: normal around 100 with SD 2, from
// firstAt one step apart, every rejectEvery-th one rejected (none when 0).
inline void insertSeries(sqlite::Connection &c, qint64 lotId, qint64 analyteId, int n, unsigned seed, qint64 firstAt,
                         qint64 step, int rejectEvery)
{
    sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> value(100.0, 2.0);
    sqlite::Statement insert(c, QStringLiteral("INSERT INTO entries(lot_id, analyte_id, value, entered_at, "
                                               "is_rejected, recorded_by) VALUES(?, ?, ?, ?, ?, 'Bench')"));
    for (int i = 0; i < n; ++i) {
        insert.reset();
        insert.bindAll({lotId, analyteId, value(gen), firstAt + qint64(i) * step,
                        rejectEvery > 0 && i % rejectEvery == 0 ? 1 : 0});
        insert.step();
    }
    tx.commit();
}

constexpr qint64 kSeriesNow = 1712737800000; // 2024-04-10 12:00 in Tehran
constexpr qint64 kTwoYearsMs = 730LL * 24 * 3600 * 1000;

class SeriesDatabase {
public:
    explicit SeriesDatabase(int results)
        : m_theme(ThemeMode::light)
    {
        clock::setNowForTesting(kSeriesNow);
        const QString cached = QDir::temp().filePath(QStringLiteral("orvanta-bench-series-v1-%1.db").arg(results));
        if (!QFile::exists(cached))
            make(cached, results);
        const QString path = m_dir.filePath(QStringLiteral("vestrabel.db"));
        QFile::copy(cached, path);
        m_db = std::make_unique<AppDatabase>(path);
        test::runSync(m_db->init());
        m_theme.setSystemScheme(&m_system);
        m_registry = std::make_unique<AppRegistry>(*m_db, m_theme);
        makeCurrent();
        ControlsRepository &repo = m_registry->get<ControlsRepository>();
        const ControlMaterial material = test::runSync(repo.materials()).front();
        materialId = material.id;
        lot = test::runSync(repo.lots(material.id)).front();
        analyte = test::runSync(repo.analytes(material.id)).front();
    }
    ~SeriesDatabase()
    {
        if (AppRegistry::hasCurrent() && &AppRegistry::current() == m_registry.get())
            AppRegistry::setCurrent(nullptr);
    }

    void makeCurrent() { AppRegistry::setCurrent(m_registry.get()); }
    AppRegistry &registry() { return *m_registry; }
    AppDatabase &db() { return *m_db; }

    qint64 materialId = 0;
    ControlLot lot;
    Analyte analyte;

private:
    static void make(const QString &cached, int results)
    {
        std::fprintf(stderr, "making %s (once)\n", qPrintable(cached));
        const QString part = cached + QStringLiteral(".part");
        QFile::remove(part);
        {
            AppDatabase db(part);
            test::runSync(db.init());
            ControlsRepository repo(db);
            const qint64 material = test::runSync(repo.createMaterial(QStringLiteral("Control N"), QStringLiteral("Maker"),
                                                                      QStringLiteral("Normal")));
            const qint64 lotId = test::runSync(repo.createLot(material, QStringLiteral("L-100"), kSeriesNow - kTwoYearsMs));
            test::runSync(repo.updateLot(lotId, QStringLiteral("L-100"), kSeriesNow - kTwoYearsMs, std::nullopt,
                                         LotStatus::active));
            const qint64 analyteId = test::runSync(repo.createAnalyte(material, QStringLiteral("Glucose"), 5.0));
            test::runSync(repo.upsertProfile(lotId, analyteId, 100.0, 2.0, 2.0, 100.0, true, 0));
            test::runSync(db.run([&](sqlite::Connection &c) {
                insertSeries(c, lotId, analyteId, results, 7, kSeriesNow - kTwoYearsMs, kTwoYearsMs / results, 50);
            }));
            const std::optional<ControlLot> lot = test::runSync(repo.lotById(lotId));
            Analyte analyte;
            for (const Analyte &a : test::runSync(repo.analytes(material)))
                analyte = a;
            BiochemService service(repo);
            test::runSync(service.evaluate(*lot, analyte, true));
            test::runSync(db.run([](sqlite::Connection &c) {
                sqlite::Transaction tx(c);
                c.execute(QStringLiteral("INSERT INTO corrective_actions(violation_id, cause, action, verified_by, status, "
                                         "created_at) SELECT id, 'cause', 'recalibrated', 'Bench', 'closed', created_at "
                                         "FROM westgard_violations WHERE id % 10 = 0"));
                c.execute(QStringLiteral("UPDATE westgard_violations SET resolved = 1 WHERE id % 10 = 0"));
                tx.commit();
            }));
        }
        QFile::rename(part, cached);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_db;
    FixedColorScheme m_system;
    ThemeController m_theme;
    std::unique_ptr<AppRegistry> m_registry;
};

// The series database of that size with the administrator signed in, made current; one at a time
// (a million results are large), kept while the benchmarks of its size run.
inline SeriesDatabase &seriesDatabase(int results)
{
    static std::unique_ptr<SeriesDatabase> current;
    static int size = -1;
    if (size != results) {
        current.reset();
        current = std::make_unique<SeriesDatabase>(results);
        size = results;
        if (!test::runSync(current->registry().get<SessionController>().login(QStringLiteral("admin"),
                                                                             QStringLiteral("bench-admin-pw"))))
            std::abort();
    }
    current->makeCurrent();
    return *current;
}

// Processes events until pred holds, sleeping only while nothing is pending.
inline void settle(const std::function<bool()> &pred)
{
    while (!pred())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace qc::bench
