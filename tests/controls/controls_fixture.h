// A real database file with one material, one lot and one analyte, and the repository over it.
#pragma once

#include "core/utils/clock.h"
#include "features/controls/controls_repository.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace qc::test {

class ControlsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setNow(1'700'000'000'000);
        materialId = runSync(repo.createMaterial(QStringLiteral("Control N"), QStringLiteral("Acme"), QStringLiteral("Normal")));
        lotId = runSync(repo.createLot(materialId, QStringLiteral("LOT-1"), qint64(1'699'000'000'000)));
        analyteId = runSync(repo.createAnalyte(materialId, QStringLiteral("Glucose"), 5.0));
    }
    void TearDown() override { clock::setNowForTesting(std::nullopt); }

    void setNow(qint64 ms)
    {
        now = ms;
        clock::setNowForTesting(ms);
    }
    // Moves the clock on by one second.
    void tick() { setNow(now + 1000); }

    // Stores one result at the next second.
    qint64 addEntry(double value, bool notConfirmed = false)
    {
        tick();
        return runSync(repo.addEntry(lotId, analyteId, value, notConfirmed, QStringLiteral("Sara")));
    }

    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return tdb.sync([sql, params](sqlite::Connection &c) {
            return c.query(sql, params).front().first().toLongLong();
        });
    }
    sqlite::Rows rows(const QString &sql, const QVariantList &params = {})
    {
        return tdb.sync([sql, params](sqlite::Connection &c) { return c.query(sql, params); });
    }
    // The steps of SQLite's plan for the statement, in order.
    QStringList planOf(const QString &sql, const QVariantList &params)
    {
        QStringList steps;
        for (const sqlite::Row &r : rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params))
            steps << r.value("detail").toString();
        return steps;
    }
    void exec(const QString &sql, const QVariantList &params = {})
    {
        tdb.sync([sql, params](sqlite::Connection &c) { c.execute(sql, params); });
    }

    TempDatabase tdb;
    ControlsRepository repo{tdb.db()};
    qint64 now = 0;
    qint64 materialId = 0;
    qint64 lotId = 0;
    qint64 analyteId = 0;
};

} // namespace qc::test
