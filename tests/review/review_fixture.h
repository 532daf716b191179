// Rows written straight into a real database file for the review screens' tests, with the
// clock fixed at 2024-04-10 12:00 in Tehran (22 Farvardin 1403).
#pragma once

#include "core/utils/clock.h"
#include "support/run_sync.h"
#include "support/temp_database.h"
#include "support/time_zone.h"

#include <QVariant>

#include <optional>

namespace qc::test {

inline constexpr qint64 kNow = 1712737800000;        // 2024-04-10 12:00 +03:30
inline constexpr qint64 kTodayStart = 1712694600000; // 2024-04-10 00:00
inline constexpr qint64 kMonthStart = 1710880200000; // 1 Farvardin 1403
// In milliseconds, like the timestamps above.
inline constexpr qint64 kHour = 3600000;
inline constexpr qint64 kDay = 24 * kHour;

// Fixes the time zone and the clock for the scope.
class FixedTime {
public:
    // The zone scope is a member, so it is set before the body sets the clock and outlives the
    // destructor body that clears the clock.
    explicit FixedTime(qint64 now = kNow) : m_tz(kTehran) { clock::setNowForTesting(now); }
    ~FixedTime() { clock::setNowForTesting(std::nullopt); }

private:
    TimeZoneScope m_tz;
};

// Inserts rows with every column the tests care about.
class Seed {
public:
    // Keeps only a reference, so the database must outlive this Seed; the tests declare it after
    // the fixture that owns the database.
    explicit Seed(TempDatabase &db) : m_db(db) {}

    // Each insert takes the next m_created as created_at, so rows made later have later creation
    // times.
    qint64 material(const QString &name = QStringLiteral("Control N"))
    {
        return insert(QStringLiteral("INSERT INTO control_materials(name, section, created_at) VALUES(?, 'biochem', ?)"),
                      {name, m_created++});
    }
    // A missing expiry is stored as NULL.
    qint64 lot(qint64 materialId, const QString &number = QStringLiteral("L1"), const QString &status = QStringLiteral("active"),
               std::optional<qint64> expire = std::nullopt)
    {
        return insert(QStringLiteral("INSERT INTO control_lots(material_id, lot_number, status, expire_date, created_at) "
                                     "VALUES(?, ?, ?, ?, ?)"),
                      {materialId, number, status, expire ? QVariant(*expire) : QVariant(), m_created++});
    }
    qint64 analyte(qint64 materialId, const QString &name = QStringLiteral("Glu"))
    {
        return insert(QStringLiteral("INSERT INTO analytes(material_id, name, created_at) VALUES(?, ?, ?)"),
                      {materialId, name, m_created++});
    }
    // The verdict defaults to accept, and nullopt stores NULL. excluded becomes is_rejected 1 or
    // 0.
    qint64 entry(qint64 lotId, qint64 analyteId, double value, qint64 at, std::optional<QString> verdict = QStringLiteral("accept"),
                 bool excluded = false, std::optional<QString> recordedBy = std::nullopt,
                 std::optional<QString> action = std::nullopt)
    {
        return insert(QStringLiteral("INSERT INTO entries(lot_id, analyte_id, value, entered_at, is_rejected, verdict, "
                                     "recorded_by, corrective_action) VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
                      {lotId, analyteId, value, at, excluded ? 1 : 0, opt(verdict), opt(recordedBy), opt(action)});
    }
    qint64 violation(qint64 entryId, const QString &rule, const QString &verdict, qint64 at, bool resolved = false,
                     std::optional<QString> probableError = std::nullopt)
    {
        return insert(QStringLiteral("INSERT INTO westgard_violations(entry_id, rule, verdict, probable_error, resolved, "
                                     "created_at) VALUES(?, ?, ?, ?, ?, ?)"),
                      {entryId, rule, verdict, opt(probableError), resolved ? 1 : 0, at});
    }
    // Actions are always stored as closed; a missing violation id is stored as NULL.
    qint64 action(std::optional<qint64> violationId, const QString &cause, const QString &what, qint64 at,
                  const QString &verifiedBy = QString())
    {
        return insert(QStringLiteral("INSERT INTO corrective_actions(violation_id, cause, action, verified_by, status, "
                                     "created_at) VALUES(?, ?, ?, ?, 'closed', ?)"),
                      {violationId ? QVariant(*violationId) : QVariant(), cause, what, verifiedBy, at});
    }

    // Runs on the database's connection through sync, so the statement has finished when this
    // returns.
    void exec(const QString &sql, const QVariantList &params = {})
    {
        m_db.sync([sql, params](sqlite::Connection &c) { c.execute(sql, params); });
    }
    sqlite::Rows query(const QString &sql, const QVariantList &params = {})
    {
        return m_db.sync([sql, params](sqlite::Connection &c) { return c.query(sql, params); });
    }
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        // Takes the first column of the first row, as a COUNT(*) query returns exactly one row.
        return query(sql, params).front().first().toLongLong();
    }

private:
    static QVariant opt(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }
    // The insert and lastInsertRowId run in the same sync call on one connection, so the id
    // returned belongs to this insert.
    qint64 insert(const QString &sql, const QVariantList &params)
    {
        return m_db.sync([sql, params](sqlite::Connection &c) {
            c.execute(sql, params);
            return c.lastInsertRowId();
        });
    }

    TempDatabase &m_db;
    // The first created_at in milliseconds; it grows by one with each inserted row.
    qint64 m_created = 1700000000000;
};

} // namespace qc::test
