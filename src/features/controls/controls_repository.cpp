/*
 * Reads and writes control materials, lots, analytes, results, lot profiles, Westgard violations
 * and corrective actions in SQLite. Each public coroutine builds a job with m_db.run, a lambda on
 * a Connection, and awaits its answer. The static ...On functions do the same work on a connection
 * they are given, so several can share one job and one BEGIN IMMEDIATE transaction.
 * writeEvaluation reconciles an evaluation's verdicts and hits with the stored violations and
 * keeps resolved ones. resolveViolation and recordCorrectiveAction close violations by inserting a
 * closed corrective action and setting resolved = 1.
 */
#include "features/controls/controls_repository.h"

#include "core/constants/westgard_rules.h"
#include "core/database/cascade_delete.h"
#include "core/database/row_gone.h"
#include "core/utils/clock.h"
#include "core/utils/stats.h"

#include <QCoroFuture>

#include <algorithm>
#include <map>

#include <sqlite3.h>

namespace qc {

namespace {

using sqlite::Connection;
using sqlite::Rows;

// An empty optional binds as an invalid QVariant, so the column gets NULL.
template <typename T>
QVariant param(const std::optional<T> &v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

// Booleans are stored as the integers 1 and 0.
QVariant flagParam(bool on) { return on ? 1 : 0; }

// Every row of the statement, stepped straight into records; room for `expected` of them is
// made first.
template <typename Record>
std::vector<Record> readAll(Connection &c, const QString &sql, const QVariantList &params, qint64 expected = 0)
{
    sqlite::Statement st(c, sql);
    st.bindAll(params);
    // The reader is built from the statement once, before stepping, and reused for every row.
    typename Record::Reader reader(st);
    std::vector<Record> out;
    // A negative count is clamped to 0, so it never turns into a huge size_t reservation.
    out.reserve(size_t(std::max<qint64>(expected, 0)));
    while (st.step())
        out.push_back(reader.read());
    return out;
}

// The first row as a record, or none when there is no row.
template <typename Record>
std::optional<Record> readFirst(Connection &c, const QString &sql, const QVariantList &params)
{
    sqlite::Statement st(c, sql);
    st.bindAll(params);
    typename Record::Reader reader(st);
    // Only the first row is read; any further rows are never stepped.
    if (!st.step())
        return std::nullopt;
    return reader.read();
}

// " AND <column> >= ?" / " AND <column> <= ?" for the bounds that are given, in that order.
void appendBounds(QString &sql, QVariantList &params, const QString &column, std::optional<qint64> fromMs,
                  std::optional<qint64> toMs)
{
    // Both bounds are inclusive. For example, fromMs 100 and toMs 200 append " AND entered_at >= ?
    // AND entered_at <= ?" and push 100 and then 200 after the caller's parameters.
    if (fromMs) {
        sql += QStringLiteral(" AND %1 >= ?").arg(column);
        params << *fromMs;
    }
    if (toMs) {
        sql += QStringLiteral(" AND %1 <= ?").arg(column);
        params << *toMs;
    }
}

void setLotStatus(Connection &c, qint64 lotId, LotStatus status)
{
    // The status is stored as its LotStatusX name, not as a number.
    executeById(c, QStringLiteral("UPDATE control_lots\n   SET status = ?\n WHERE id = ?"),
              {LotStatusX::name(status), lotId});
}

void insertClosedAction(Connection &c, qint64 violationId, const QString &cause, const QString &action,
                        const QString &verifiedBy)
{
    // The action row is written already closed, stamped with this machine's clock.
    c.execute(QStringLiteral("INSERT INTO corrective_actions(violation_id, cause, action, verified_by, status, created_at)\n"
                             "VALUES(?, ?, ?, ?, ?, ?)"),
              {violationId, cause, action, verifiedBy, QStringLiteral("closed"), clock::nowMs()});
}

void markResolved(Connection &c, qint64 violationId)
{
    executeById(c, QStringLiteral("UPDATE westgard_violations\n   SET resolved = 1\n WHERE id = ?"), {violationId});
}

// The action is added to the result's own corrective-action text unless it is there already.
void appendEntryAction(Connection &c, qint64 violationId, const QString &action)
{
    // A blank action leaves the result's text untouched.
    const QString trimmed = action.trimmed();
    if (trimmed.isEmpty())
        return;
    const Rows rows = c.query(QStringLiteral("SELECT e.id, e.corrective_action\n"
                                             "  FROM entries e\n"
                                             "  JOIN westgard_violations v ON v.entry_id = e.id\n"
                                             " WHERE v.id = ?\n LIMIT 1"),
                              {violationId});
    // When no result is joined to the violation, nothing is written.
    if (rows.empty())
        return;
    const QString existing = rows.front().value(QStringLiteral("corrective_action")).toString().trimmed();
    // The test is on substrings. With existing text "recalibrated", the action "recalibrated"
    // changes nothing, while "new vial" gives "recalibrated\nnew vial".
    if (existing.contains(trimmed))
        return;
    const QString text = existing.isEmpty() ? trimmed : existing + QLatin1Char('\n') + trimmed;
    executeById(c, QStringLiteral("UPDATE entries\n   SET corrective_action = ?\n WHERE id = ?"),
                {text, rows.front().value(QStringLiteral("id")).toLongLong()});
}

// For example, entry 42 and rule "1:3s" give "42|1:3s". These keys match a result's hit to a
// violation already resolved for it.
QString violationKey(qint64 entryId, const QString &rule)
{
    return QString::number(entryId) + QLatin1Char('|') + rule;
}

std::vector<ControlLot> lotsOf(Connection &c, qint64 materialId)
{
    // Newest lot first, by created_at.
    return readAll<ControlLot>(
        c, QStringLiteral("SELECT * FROM control_lots\n WHERE material_id = ?\n ORDER BY created_at DESC"), {materialId});
}

std::vector<Analyte> analytesOf(Connection &c, qint64 materialId)
{
    // Alphabetical by name.
    return readAll<Analyte>(c, QStringLiteral("SELECT * FROM analytes\n WHERE material_id = ?\n ORDER BY name"),
                            {materialId});
}

} // namespace

// Only a reference to the database is kept, so the AppDatabase must outlive the repository.
ControlsRepository::ControlsRepository(AppDatabase &db) : m_db(db) {}

QCoro::Task<> ControlsRepository::executeById(QString sql, QVariantList params) const
{
    // The lambda captures sql and params by value, so the job keeps its own copies while it runs
    // on the connection.
    DatabaseJob<void> job = m_db.run([sql, params](Connection &c) { qc::executeById(c, sql, params); });
    co_await job;
}

QCoro::Task<> ControlsRepository::deleteById(QString table, qint64 id) const
{
    // deleteByIdCascading is given the table name and the id, and the job is awaited.
    DatabaseJob<void> job = m_db.run([table, id](Connection &c) { deleteByIdCascading(c, table, id); });
    co_await job;
}

QCoro::Task<> ControlsRepository::deleteWhere(QString table, QString where, QVariantList params) const
{
    DatabaseJob<void> job = m_db.run([table, where, params](Connection &c) { sqlite::deleteCascading(c, table, where, params); });
    co_await job;
}

QString ControlsRepository::causeText(const QString &rule, const std::optional<QString> &probableError,
                                      const std::optional<QString> &description)
{
    // The probable error takes precedence over the description. With neither, the text is just the
    // rule label and " — ".
    return westgardRuleLabel(rule) + QStringLiteral(" — ") + probableError.value_or(description.value_or(QString()));
}

// ---- control materials -------------------------------------------------------

QCoro::Task<std::vector<ControlMaterial>> ControlsRepository::materials() const
{
    DatabaseJob<std::vector<ControlMaterial>> job = m_db.run([](Connection &c) {
        // Only section 'biochem' is listed: pinned materials first, then the newest.
        return readAll<ControlMaterial>(c, QStringLiteral("SELECT * FROM control_materials\n"
                                                          " WHERE section = ?\n"
                                                          " ORDER BY is_pinned DESC, created_at DESC"),
                                         {QStringLiteral("biochem")});
    });
    co_return co_await job;
}

qint64 ControlsRepository::createMaterialOn(Connection &c, const QString &name, const std::optional<QString> &company,
                                          const std::optional<QString> &level)
{
    // section is always 'biochem' and description NULL. The rowid must be read right after the
    // insert on the same connection.
    c.execute(QStringLiteral("INSERT INTO control_materials(name, company, level, section, description, created_at)\n"
                             "VALUES(?, ?, ?, ?, ?, ?)"),
              {name, param(company), param(level), QStringLiteral("biochem"), QVariant(), clock::nowMs()});
    return c.lastInsertRowId();
}

QCoro::Task<qint64> ControlsRepository::createMaterial(QString name, std::optional<QString> company,
                                                       std::optional<QString> level) const
{
    DatabaseJob<qint64> job =
        m_db.run([name, company, level](Connection &c) { return createMaterialOn(c, name, company, level); });
    co_return co_await job;
}

QCoro::Task<qint64> ControlsRepository::createMaterialWithAnalytes(QString name, std::optional<QString> company,
                                                                   std::optional<QString> level,
                                                                   std::vector<NewAnalyte> analytes) const
{
    DatabaseJob<qint64> job = m_db.run([name, company, level, analytes = std::move(analytes)](Connection &c) {
        // The material and all its analytes are written in one immediate transaction. commit is
        // reached only after every insert has returned, and the new material's id is returned.
        sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
        const qint64 id = createMaterialOn(c, name, company, level);
        for (const NewAnalyte &a : analytes)
            createAnalyteOn(c, id, a.name, a.acceptableCv);
        tx.commit();
        return id;
    });
    co_return co_await job;
}

QCoro::Task<> ControlsRepository::updateMaterial(qint64 materialId, QString name, std::optional<QString> company,
                                                 std::optional<QString> level) const
{
    // company and level are always overwritten, so an empty optional clears the stored value.
    return executeById(QStringLiteral("UPDATE control_materials\n   SET name = ?, company = ?, level = ?\n WHERE id = ?"),
                   {name, param(company), param(level), materialId});
}

QCoro::Task<> ControlsRepository::setMaterialPinned(qint64 materialId, bool pinned) const
{
    // The pinned state is stored as 1 or 0 through flagParam.
    return executeById(QStringLiteral("UPDATE control_materials\n   SET is_pinned = ?\n WHERE id = ?"),
                   {flagParam(pinned), materialId});
}

// ---- lots ----------------------------------------------------------------------

QCoro::Task<std::vector<ControlLot>> ControlsRepository::lots(qint64 materialId) const
{
    // lotsOf on the job's connection, newest lot first.
    DatabaseJob<std::vector<ControlLot>> job = m_db.run([materialId](Connection &c) { return lotsOf(c, materialId); });
    co_return co_await job;
}

QCoro::Task<ControlsRepository::MaterialContents> ControlsRepository::lotsAndAnalytes(qint64 materialId) const
{
    DatabaseJob<MaterialContents> job = m_db.run([materialId](Connection &c) {
        // Both lists are read in the same job on one connection.
        return MaterialContents{lotsOf(c, materialId), analytesOf(c, materialId)};
    });
    co_return co_await job;
}

std::optional<ControlLot> ControlsRepository::lotByIdOn(Connection &c, qint64 lotId)
{
    // At most one row; a missing id gives std::nullopt.
    return readFirst<ControlLot>(c, QStringLiteral("SELECT * FROM control_lots\n WHERE id = ?\n LIMIT 1"), {lotId});
}

QCoro::Task<std::optional<ControlLot>> ControlsRepository::lotById(qint64 lotId) const
{
    DatabaseJob<std::optional<ControlLot>> job = m_db.run([lotId](Connection &c) { return lotByIdOn(c, lotId); });
    co_return co_await job;
}

QCoro::Task<qint64> ControlsRepository::createLot(qint64 materialId, QString lotNumber,
                                                  std::optional<qint64> startDate) const
{
    DatabaseJob<qint64> job = m_db.run([materialId, lotNumber, startDate](Connection &c) {
        // A new lot starts as building, with no expiry date and use_reference 0. The id returned
        // is its rowid.
        c.execute(QStringLiteral("INSERT INTO control_lots(material_id, lot_number, start_date, expire_date, "
                                 "use_reference, status, created_at)\n"
                                 "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                  {materialId, lotNumber, param(startDate), QVariant(), 0, LotStatusX::name(LotStatus::building),
                   clock::nowMs()});
        return c.lastInsertRowId();
    });
    co_return co_await job;
}

QCoro::Task<> ControlsRepository::updateLot(qint64 lotId, QString lotNumber, std::optional<qint64> startDate,
                                            std::optional<qint64> expireDate, LotStatus status) const
{
    // All four columns are rewritten, so an empty date clears the stored one.
    return executeById(QStringLiteral("UPDATE control_lots\n   SET lot_number = ?, expire_date = ?, start_date = ?, status = ?\n"
                                  " WHERE id = ?"),
                   {lotNumber, param(expireDate), param(startDate), LotStatusX::name(status), lotId});
}

QCoro::Task<> ControlsRepository::deleteLot(qint64 lotId) const
{
    // Removes the lot through deleteById, which deletes in cascade.
    return deleteById(QStringLiteral("control_lots"), lotId);
}

QCoro::Task<> ControlsRepository::updateLotStatus(qint64 lotId, LotStatus status) const
{
    DatabaseJob<void> job = m_db.run([lotId, status](Connection &c) { setLotStatus(c, lotId, status); });
    co_await job;
}

QCoro::Task<> ControlsRepository::archiveLot(qint64 lotId) const
{
    // The same status write as updateLotStatus, awaited before returning.
    QCoro::Task<> update = updateLotStatus(lotId, LotStatus::archived);
    co_await std::move(update);
}

QCoro::Task<LotStatus> ControlsRepository::unarchiveLot(qint64 lotId) const
{
    DatabaseJob<LotStatus> job = m_db.run([lotId](Connection &c) {
        // A profile is usable only when it has a mean and an sd and the sd is above zero.
        const Rows rows = c.query(QStringLiteral("SELECT COUNT(*) c FROM lot_profiles\n"
                                                 " WHERE lot_id = ? AND mean IS NOT NULL AND sd IS NOT NULL AND sd > 0"),
                                  {lotId});
        const qint64 usable = rows.empty() ? 0 : rows.front().value(QStringLiteral("c")).toLongLong();
        // For example, two profiles, one with sd 0, give usable 1 and the lot becomes active. With
        // no usable profile the lot goes back to building. The chosen status is also returned.
        const LotStatus status = usable == 0 ? LotStatus::building : LotStatus::active;
        setLotStatus(c, lotId, status);
        return status;
    });
    co_return co_await job;
}

namespace {
// Only a lot whose stored state is still building: an archived or expired lot never comes
// back into service by itself, whatever state a caller's copy shows.
bool activateIfBuilding(Connection &c, qint64 lotId)
{
    // The state condition is in the WHERE clause, so a lot that is archived or already active is
    // left unchanged and the call answers false.
    return c.execute(QStringLiteral("UPDATE control_lots\n   SET status = ?\n WHERE id = ? AND status = ?"),
                     {LotStatusX::name(LotStatus::active), lotId, LotStatusX::name(LotStatus::building)}) > 0;
}
} // namespace

QCoro::Task<bool> ControlsRepository::activateLotIfBuilding(qint64 lotId) const
{
    DatabaseJob<bool> job = m_db.run([lotId](Connection &c) { return activateIfBuilding(c, lotId); });
    co_return co_await job;
}

void ControlsRepository::storeAutomaticProfileOn(Connection &c, qint64 lotId, qint64 analyteId, double mean,
                                                 double sd, double cv, std::optional<double> target, qint64 n)
{
    // The profile is stored as not manual, then the lot is activated only if it is still building.
    upsertProfileOn(c, lotId, analyteId, mean, sd, cv, target, false, n);
    activateIfBuilding(c, lotId);
}

QCoro::Task<> ControlsRepository::storeAutomaticProfile(qint64 lotId, qint64 analyteId, double mean, double sd,
                                                        double cv, std::optional<double> target, qint64 n) const
{
    DatabaseJob<void> job = m_db.run([=](Connection &c) {
        // The profile and the activation commit together in one immediate transaction.
        sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
        storeAutomaticProfileOn(c, lotId, analyteId, mean, sd, cv, target, n);
        tx.commit();
    });
    co_await job;
}

// ---- analytes --------------------------------------------------------------------

QCoro::Task<std::vector<Analyte>> ControlsRepository::analytes(qint64 materialId) const
{
    DatabaseJob<std::vector<Analyte>> job = m_db.run([materialId](Connection &c) { return analytesOf(c, materialId); });
    co_return co_await job;
}

qint64 ControlsRepository::createAnalyteOn(Connection &c, qint64 materialId, const QString &name,
                                           std::optional<double> acceptableCv)
{
    // unit and tea start NULL and decimals starts at 2. Returns the new rowid.
    c.execute(QStringLiteral("INSERT INTO analytes(material_id, name, unit, tea, acceptable_cv, decimals, created_at)\n"
                             "VALUES(?, ?, ?, ?, ?, ?, ?)"),
              {materialId, name, QVariant(), QVariant(), param(acceptableCv), 2, clock::nowMs()});
    return c.lastInsertRowId();
}

QCoro::Task<qint64> ControlsRepository::createAnalyte(qint64 materialId, QString name,
                                                      std::optional<double> acceptableCv) const
{
    DatabaseJob<qint64> job = m_db.run(
        [materialId, name, acceptableCv](Connection &c) { return createAnalyteOn(c, materialId, name, acceptableCv); });
    co_return co_await job;
}

QCoro::Task<> ControlsRepository::updateAnalyte(qint64 analyteId, QString name, std::optional<QString> unit,
                                                std::optional<double> tea, std::optional<double> acceptableCv) const
{
    return executeById(QStringLiteral("UPDATE analytes\n   SET name = ?, unit = ?, tea = ?, acceptable_cv = ?\n WHERE id = ?"),
                   {name, param(unit), param(tea), param(acceptableCv), analyteId});
}

QCoro::Task<> ControlsRepository::deleteAnalyte(qint64 analyteId) const
{
    return deleteById(QStringLiteral("analytes"), analyteId);
}

// ---- control results ---------------------------------------------------------------

namespace {

// The count and the row read in entriesOn are built from this shared tail, so both see the same
// rows.
const QString kEntriesFrom = QStringLiteral(" FROM entries\n WHERE lot_id = ? AND analyte_id = ?");
const QString kEntriesSql = QStringLiteral("SELECT *") + kEntriesFrom;

} // namespace

std::vector<Entry> ControlsRepository::entriesOn(Connection &c, qint64 lotId, qint64 analyteId,
                                                 std::optional<qint64> fromMs, std::optional<qint64> toMs)
{
    QString from = kEntriesFrom;
    QVariantList params{lotId, analyteId};
    appendBounds(from, params, QStringLiteral("entered_at"), fromMs, toMs);
    // Counted first, on the index alone: a long period's records are then written once into
    // memory of their size instead of being moved again at every growth of the list.
    sqlite::Statement count(c, QStringLiteral("SELECT COUNT(*)") + from);
    count.bindAll(params);
    // A count statement that yields no row leaves expected at 0, which only skips the reservation.
    const qint64 expected = count.step() ? count.columnInt(0) : 0;
    // Results of the same millisecond keep the order in which they were stored.
    return readAll<Entry>(c, QStringLiteral("SELECT *") + from + QStringLiteral("\n ORDER BY entered_at ASC, id ASC"), params,
                          expected);
}

std::vector<Entry> ControlsRepository::newestEntriesOn(Connection &c, qint64 lotId, qint64 analyteId, int included)
{
    // Walks the index backwards and stops as soon as it has what was asked for.
    sqlite::Statement st(c, kEntriesSql + QStringLiteral("\n ORDER BY entered_at DESC, id DESC"));
    st.bindAll({lotId, analyteId});
    Entry::Reader reader(st);
    std::vector<Entry> out;
    int seen = 0;
    // Rejected results are returned but not counted toward included. For example, included 3 over
    // the newest rows ok, rejected, ok, ok gives four entries, newest first.
    while (seen < included && st.step()) {
        out.push_back(reader.read());
        if (!out.back().isRejected)
            ++seen;
    }
    return out;
}

QList<double> ControlsRepository::firstIncludedValuesOn(Connection &c, qint64 lotId, qint64 analyteId, int count)
{
    sqlite::Statement st(c, kEntriesSql + QStringLiteral("\n ORDER BY entered_at ASC, id ASC"));
    st.bindAll({lotId, analyteId});
    Entry::Reader reader(st);
    QList<double> values;
    // Oldest first. Rejected results are skipped, and fewer than count values come back when the
    // series is shorter.
    while (values.size() < count && st.step()) {
        const Entry e = reader.read();
        if (!e.isRejected)
            values.append(e.value);
    }
    return values;
}

QCoro::Task<std::vector<Entry>> ControlsRepository::entries(qint64 lotId, qint64 analyteId,
                                                            std::optional<qint64> fromMs,
                                                            std::optional<qint64> toMs) const
{
    DatabaseJob<std::vector<Entry>> job = m_db.run([lotId, analyteId, fromMs, toMs](Connection &c) {
        return entriesOn(c, lotId, analyteId, fromMs, toMs);
    });
    co_return co_await job;
}

Entry ControlsRepository::addEntryOn(Connection &c, qint64 lotId, qint64 analyteId, double value, bool notConfirmed,
                                     const QString &recordedBy)
{
    // The preview judges a new value as the last of the series; store it there too, also
    // when a stored result carries a later time than this machine's clock.
    sqlite::Statement newest(c, QStringLiteral("SELECT MAX(entered_at) AS m FROM entries\n"
                                               " WHERE lot_id = ? AND analyte_id = ?"));
    newest.bindAll({lotId, analyteId});
    qint64 at = clock::nowMs();
    // A NULL maximum, meaning no results yet, leaves the clock time. For example, a clock at 1000
    // and a stored maximum of 1500 give 1501.
    if (newest.step() && newest.columnType(0) != SQLITE_NULL)
        at = std::max(at, newest.columnInt(0) + 1);
    // operator, device, comment and verdict are stored NULL, and is_rejected comes from
    // notConfirmed.
    c.execute(QStringLiteral("INSERT INTO entries(lot_id, analyte_id, value, entered_at, operator_id, device_id, "
                             "comment, verdict, is_rejected, recorded_by)\n"
                             "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {lotId, analyteId, value, at, QVariant(), QVariant(), QVariant(), QVariant(), flagParam(notConfirmed),
               recordedBy});
    // The returned record carries only the fields set here; the rest keep their defaults.
    Entry e;
    e.id = c.lastInsertRowId();
    e.value = value;
    e.enteredAt = at;
    e.isRejected = notConfirmed;
    e.recordedBy = recordedBy;
    return e;
}

QCoro::Task<qint64> ControlsRepository::addEntry(qint64 lotId, qint64 analyteId, double value, bool notConfirmed,
                                                 QString recordedBy) const
{
    DatabaseJob<qint64> job = m_db.run([lotId, analyteId, value, notConfirmed, recordedBy](Connection &c) {
        return addEntryOn(c, lotId, analyteId, value, notConfirmed, recordedBy).id;
    });
    co_return co_await job;
}

namespace {
const QString kUpdateValueSql = QStringLiteral("UPDATE entries\n   SET value = ?\n WHERE id = ?");
} // namespace

void ControlsRepository::updateEntryOn(Connection &c, qint64 entryId, double value)
{
    // Same statement as updateEntry, run on a connection the caller already holds.
    qc::executeById(c, kUpdateValueSql, {value, entryId});
}

void ControlsRepository::deleteEntryOn(Connection &c, qint64 entryId)
{
    // The result is deleted in cascade through deleteByIdCascading.
    deleteByIdCascading(c, QStringLiteral("entries"), entryId);
}

QCoro::Task<> ControlsRepository::updateEntry(qint64 entryId, double value) const
{
    return executeById(kUpdateValueSql, {value, entryId});
}

QCoro::Task<> ControlsRepository::deleteEntry(qint64 entryId) const
{
    return deleteById(QStringLiteral("entries"), entryId);
}

namespace {
const QString kSetRejectedSql = QStringLiteral("UPDATE entries\n   SET is_rejected = ?\n WHERE id = ?");
const QString kSetVerdictSql = QStringLiteral("UPDATE entries\n   SET verdict = ?\n WHERE id = ?");
} // namespace

void ControlsRepository::setEntryRejectedOn(Connection &c, qint64 entryId, bool notConfirmed)
{
    // Same statement as setEntryRejected, on the caller's connection.
    qc::executeById(c, kSetRejectedSql, {flagParam(notConfirmed), entryId});
}

void ControlsRepository::setVerdictOn(Connection &c, qint64 entryId, const QString &verdict)
{
    // Same statement as updateEntryVerdict, on the caller's connection.
    qc::executeById(c, kSetVerdictSql, {verdict, entryId});
}

QCoro::Task<> ControlsRepository::setEntryRejected(qint64 entryId, bool notConfirmed) const
{
    return executeById(kSetRejectedSql, {flagParam(notConfirmed), entryId});
}

QCoro::Task<> ControlsRepository::updateEntryVerdict(qint64 entryId, QString verdict) const
{
    return executeById(kSetVerdictSql, {verdict, entryId});
}

// ---- lot profiles ---------------------------------------------------------------------

std::optional<LotProfile> ControlsRepository::profileOn(Connection &c, qint64 lotId, qint64 analyteId)
{
    // At most one profile per lot and analyte; std::nullopt when none is stored.
    return readFirst<LotProfile>(
        c, QStringLiteral("SELECT * FROM lot_profiles\n WHERE lot_id = ? AND analyte_id = ?\n LIMIT 1"),
        {lotId, analyteId});
}

QCoro::Task<std::optional<LotProfile>> ControlsRepository::profile(qint64 lotId, qint64 analyteId) const
{
    DatabaseJob<std::optional<LotProfile>> job = m_db.run([lotId, analyteId](Connection &c) {
        return profileOn(c, lotId, analyteId);
    });
    co_return co_await job;
}

void ControlsRepository::upsertProfileOn(Connection &c, qint64 lotId, qint64 analyteId, std::optional<double> mean,
                                         std::optional<double> sd, std::optional<double> cv,
                                         std::optional<double> target, bool manual, qint64 n)
{
    // INSERT OR REPLACE swaps out any stored row that conflicts on a unique key, so every column,
    // updated_at included, is rewritten. Empty optionals become NULL.
    c.execute(QStringLiteral("INSERT OR REPLACE INTO lot_profiles(lot_id, analyte_id, mean, sd, cv, target, n, "
                             "is_manual, updated_at)\n"
                             "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {lotId, analyteId, param(mean), param(sd), param(cv), param(target), n, flagParam(manual), clock::nowMs()});
}

QCoro::Task<> ControlsRepository::upsertProfile(qint64 lotId, qint64 analyteId, std::optional<double> mean,
                                                std::optional<double> sd, std::optional<double> cv,
                                                std::optional<double> target, bool manual, qint64 n) const
{
    DatabaseJob<void> job =
        m_db.run([=](Connection &c) { upsertProfileOn(c, lotId, analyteId, mean, sd, cv, target, manual, n); });
    co_await job;
}

// ---- Westgard violations ----------------------------------------------------------------

QCoro::Task<qint64> ControlsRepository::addViolation(qint64 entryId, QString rule, QString verdict,
                                                     QString probableError, QString description,
                                                     qint64 createdAt) const
{
    DatabaseJob<qint64> job = m_db.run([=](Connection &c) {
        // A new violation is stored unresolved with the caller's created_at; its rowid is
        // returned.
        c.execute(QStringLiteral("INSERT INTO westgard_violations(entry_id, rule, verdict, probable_error, description, "
                                 "resolved, created_at)\n"
                                 "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                  {entryId, rule, verdict, probableError, description, 0, createdAt});
        return c.lastInsertRowId();
    });
    co_return co_await job;
}

namespace {

// Unresolved violations whose result belongs to the given lot and analyte; bound as lot, then
// analyte.
const QString kUnresolvedOfPair = QStringLiteral(
    "resolved = 0\n"
    "   AND entry_id IN (SELECT id FROM entries WHERE lot_id = ? AND analyte_id = ?)");

// The violations of one lot and analyte. There is no index on entry_id: the ids of the pair's
// results are gathered first and every violation is then read once against them.
const QString kPairViolationsSql = QStringLiteral(
    "SELECT id, entry_id, rule, verdict, probable_error, description, created_at, resolved\n"
    "  FROM westgard_violations\n"
    " WHERE entry_id IN (SELECT id FROM entries WHERE lot_id = ? AND analyte_id = ?)\n"
    " ORDER BY id");

// An open violation as stored: its id, its content as a ViolationWrite, and its created_at.
struct StoredViolation {
    qint64 id = 0;
    ViolationWrite hit;
    qint64 createdAt = 0;
};

struct PairViolations {
    QSet<QString> resolvedKeys;
    std::map<qint64, std::vector<StoredViolation>> open; // by entry id, oldest first
};

// Resolved violations add only their key. Open ones are grouped by entry in id order, which is the
// order they were inserted.
PairViolations readPairViolations(Connection &c, qint64 lotId, qint64 analyteId)
{
    PairViolations out;
    sqlite::Statement st(c, kPairViolationsSql);
    st.bindAll({lotId, analyteId});
    while (st.step()) {
        const qint64 entryId = st.columnInt(1);
        const QString rule = st.columnText(2);
        // resolved is column 7; only the value 1 counts as resolved.
        if (st.columnInt(7) == 1) {
            out.resolvedKeys.insert(violationKey(entryId, rule));
            continue;
        }
        StoredViolation v;
        v.id = st.columnInt(0);
        v.hit = {rule, st.columnText(3), st.columnText(4), st.columnText(5)};
        v.createdAt = st.columnInt(6);
        out.open[entryId].push_back(std::move(v));
    }
    return out;
}

bool sameViolations(const std::vector<StoredViolation> &stored, const std::vector<const ViolationWrite *> &wanted,
                    qint64 createdAt)
{
    // The two lists must match position by position, so the same hits in another order count as
    // different and are rewritten.
    if (stored.size() != wanted.size())
        return false;
    for (size_t i = 0; i < stored.size(); ++i) {
        const ViolationWrite &a = stored[i].hit;
        const ViolationWrite &b = *wanted[i];
        // Every stored created_at must also equal the result's time passed as createdAt.
        if (stored[i].createdAt != createdAt || a.rule != b.rule || a.verdict != b.verdict ||
            a.probableError != b.probableError || a.description != b.description)
            return false;
    }
    return true;
}

} // namespace

QSet<QString> ControlsRepository::resolvedViolationKeysOn(Connection &c, qint64 lotId, qint64 analyteId)
{
    // Reads all of the pair's violations and keeps only the resolved keys.
    return readPairViolations(c, lotId, analyteId).resolvedKeys;
}

QCoro::Task<QSet<QString>> ControlsRepository::resolvedViolationKeys(qint64 lotId, qint64 analyteId) const
{
    DatabaseJob<QSet<QString>> job =
        m_db.run([lotId, analyteId](Connection &c) { return resolvedViolationKeysOn(c, lotId, analyteId); });
    co_return co_await job;
}

void ControlsRepository::addViolationsOn(Connection &c, qint64 entryId, qint64 createdAt,
                                         const std::vector<ViolationWrite> &hits)
{
    // An empty list returns before any statement is prepared.
    if (hits.empty())
        return;
    sqlite::Statement insert(
        c, QStringLiteral("INSERT INTO westgard_violations(entry_id, rule, verdict, probable_error, description, "
                          "resolved, created_at)\n"
                          "VALUES(?, ?, ?, ?, ?, ?, ?)"));
    for (const ViolationWrite &hit : hits) {
        // One prepared statement is reset and rebound for each hit. All hits share the entry and
        // created_at and start unresolved.
        insert.reset();
        insert.bindAll({entryId, hit.rule, hit.verdict, hit.probableError, hit.description, 0, createdAt});
        insert.step();
    }
}

QCoro::Task<> ControlsRepository::deleteUnresolvedViolationsForAnalyte(qint64 lotId, qint64 analyteId) const
{
    // Deletes in cascade every unresolved violation of the pair's results; resolved ones stay.
    return deleteWhere(QStringLiteral("westgard_violations"), kUnresolvedOfPair, {lotId, analyteId});
}

// The violations come first (CROSS JOIN keeps them there) and each finds its result by id, so
// the read costs one pass over the violations. Led by the period's results, every result would
// scan every violation (there is no index on entry_id). Ties of time keep the order the results
// were stored in, then the violations'.
namespace {
// ?3 and ?4 bound NULL leave that side of the period open. Results are matched to violations by
// entry_id.
const QString kPeriodViolationsWhere = QStringLiteral("SELECT v.*, e.entered_at, e.value\n"
                                                      "  FROM westgard_violations v\n"
                                                      " CROSS JOIN entries e ON e.id = v.entry_id\n"
                                                      " WHERE e.lot_id = ?1 AND e.analyte_id = ?2\n"
                                                      "   AND (?3 IS NULL OR e.entered_at >= ?3) AND (?4 IS NULL OR e.entered_at <= ?4)\n");
const QString kPeriodViolationsOrder = QStringLiteral(" ORDER BY v.created_at DESC, e.entered_at ASC, e.id ASC, v.id ASC");
} // namespace

const QString ControlsRepository::kPeriodViolationsSql = kPeriodViolationsWhere + kPeriodViolationsOrder;
// A violation whose id lies outside the range of the period's result ids has no result in the
// period, so the range changes nothing in what is read; it only spares the lookup of the result
// of every other violation, which for a short period of a long series is nearly all of them.
const QString ControlsRepository::kPeriodViolationsInIdsSql =
    kPeriodViolationsWhere + QStringLiteral("   AND v.entry_id BETWEEN ?5 AND ?6\n") + kPeriodViolationsOrder;

QCoro::Task<ControlsRepository::PeriodResults> ControlsRepository::periodResults(qint64 lotId, qint64 analyteId,
                                                                                 std::optional<qint64> fromMs,
                                                                                 std::optional<qint64> toMs) const
{
    DatabaseJob<PeriodResults> job = m_db.run([lotId, analyteId, fromMs, toMs](Connection &c) {
        PeriodResults out;
        out.profile = profileOn(c, lotId, analyteId);
        out.entries = entriesOn(c, lotId, analyteId, fromMs, toMs);
        // With no results in the period, the violations are not queried, but the profile is still
        // returned.
        if (out.entries.empty())
            return out;
        // The smallest and largest result ids bound the lookup. For example, ids 7, 12 and 9 give
        // BETWEEN 7 AND 12.
        const auto [low, high] = std::minmax_element(out.entries.begin(), out.entries.end(),
                                                     [](const Entry &a, const Entry &b) { return a.id < b.id; });
        out.violations = c.query(kPeriodViolationsInIdsSql,
                                 {lotId, analyteId, param(fromMs), param(toMs), low->id, high->id});
        return out;
    });
    co_return co_await job;
}

QCoro::Task<sqlite::Rows> ControlsRepository::violationsFor(qint64 lotId, qint64 analyteId,
                                                            std::optional<qint64> fromMs,
                                                            std::optional<qint64> toMs) const
{
    DatabaseJob<Rows> job = m_db.run([lotId, analyteId, fromMs, toMs](Connection &c) {
        // The same read without the id range, for a caller that has not read the period's results.
        return c.query(kPeriodViolationsSql, {lotId, analyteId, param(fromMs), param(toMs)});
    });
    co_return co_await job;
}

QCoro::Task<sqlite::Rows> ControlsRepository::unresolvedViolations() const
{
    DatabaseJob<Rows> job = m_db.run([](Connection &c) {
        // Inner joins drop a violation whose result, analyte, lot or material row cannot be found.
        // Newest violation first.
        return c.query(QStringLiteral("SELECT v.*, e.entered_at, e.value, e.lot_id, e.analyte_id, a.name AS analyte_name, "
                                      "m.name AS material_name, l.lot_number\n"
                                      "  FROM westgard_violations v\n"
                                      "  JOIN entries e ON e.id = v.entry_id\n"
                                      "  JOIN analytes a ON a.id = e.analyte_id\n"
                                      "  JOIN control_lots l ON l.id = e.lot_id\n"
                                      "  JOIN control_materials m ON m.id = l.material_id\n"
                                      " WHERE v.resolved = 0\n"
                                      " ORDER BY v.created_at DESC"));
    });
    co_return co_await job;
}

std::optional<AnalyteStatus> AnalyteStatus::of(const StatResult &included, qint64 openViolations)
{
    // Nothing is reported only when there are no included values and no open violations. For
    // example, n 0 with 2 open violations still gives a status, carrying the empty set's cv, n 0
    // and 2 open.
    if (included.n == 0 && openViolations == 0)
        return std::nullopt;
    return AnalyteStatus{included.cv, qint64(included.n), openViolations};
}

std::map<qint64, AnalyteStatus> ControlsRepository::lotAnalyteStatusOn(Connection &c, qint64 lotId)
{
    // In time order, as an evaluation sums them: the flags of one analyte patched from its
    // evaluation then carry the very same figures as the lot's read (the index gives the order).
    std::map<qint64, QList<double>> values;
    {
        // Only results with is_rejected = 0 enter the statistics.
        sqlite::Statement st(c, QStringLiteral("SELECT analyte_id, value FROM entries\n"
                                               " WHERE lot_id = ? AND is_rejected = 0\n"
                                               " ORDER BY analyte_id, entered_at, id"));
        st.bindAll({lotId});
        while (st.step())
            values[st.columnInt(0)].append(st.columnDouble(1));
    }

    // The violations come first in the join (CROSS JOIN keeps them there): each is read once and
    // finds its result by id. Led by the results, every result would scan every violation.
    std::map<qint64, qint64> open;
    {
        sqlite::Statement st(c, kOpenCountSql);
        st.bindAll({lotId});
        while (st.step())
            open[st.columnInt(0)] = st.columnInt(1);
    }

    std::map<qint64, AnalyteStatus> out;
    // An analyte can appear in both maps. Its second add recomputes the same figures for the same
    // key, so the result does not change.
    auto add = [&](qint64 analyteId) {
        const auto v = values.find(analyteId);
        const auto o = open.find(analyteId);
        if (const std::optional<AnalyteStatus> s = AnalyteStatus::of(
                Stats::compute(v == values.end() ? QList<double>() : v->second), o == open.end() ? 0 : o->second))
            out[analyteId] = *s;
    };
    for (const auto &[analyteId, _] : values)
        add(analyteId);
    for (const auto &[analyteId, _] : open)
        add(analyteId);
    return out;
}

// One row per analyte of the lot that has unresolved violations: its id as a and its count as c.
const QString ControlsRepository::kOpenCountSql = QStringLiteral("SELECT e.analyte_id AS a, COUNT(*) AS c\n"
                                                                 "  FROM westgard_violations v\n"
                                                                 " CROSS JOIN entries e ON e.id = v.entry_id\n"
                                                                 " WHERE e.lot_id = ? AND v.resolved = 0\n"
                                                                 " GROUP BY e.analyte_id");

// Violations first, for the same reason as the lot's count.
const QString ControlsRepository::kPairOpenCountSql = QStringLiteral("SELECT COUNT(*)\n"
                                                                     "  FROM westgard_violations v\n"
                                                                     " CROSS JOIN entries e ON e.id = v.entry_id\n"
                                                                     " WHERE e.lot_id = ? AND e.analyte_id = ? AND v.resolved = 0");

qint64 ControlsRepository::openViolationCountOn(Connection &c, qint64 lotId, qint64 analyteId)
{
    sqlite::Statement st(c, kPairOpenCountSql);
    st.bindAll({lotId, analyteId});
    // COUNT always yields a row; the 0 is only for a statement that yields none.
    return st.step() ? st.columnInt(0) : 0;
}

qint64 ControlsRepository::lastViolationIdOn(Connection &c)
{
    // 0 when the table is empty, so any later id is greater.
    sqlite::Statement st(c, QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM westgard_violations"));
    return st.step() ? st.columnInt(0) : 0;
}

qint64 ControlsRepository::openViolationsOfEntryOn(Connection &c, qint64 entryId, qint64 afterId)
{
    // Counts only violations with an id above afterId, such as a value taken earlier from
    // lastViolationIdOn, which are unresolved and belong to this result.
    sqlite::Statement st(c, QStringLiteral("SELECT COUNT(*) FROM westgard_violations\n"
                                           " WHERE id > ? AND entry_id = ? AND resolved = 0"));
    st.bindAll({afterId, entryId});
    return st.step() ? st.columnInt(0) : 0;
}

QCoro::Task<qint64> ControlsRepository::openViolationCount(qint64 lotId, qint64 analyteId) const
{
    DatabaseJob<qint64> job =
        m_db.run([lotId, analyteId](Connection &c) { return openViolationCountOn(c, lotId, analyteId); });
    co_return co_await job;
}

QCoro::Task<std::map<qint64, AnalyteStatus>> ControlsRepository::lotAnalyteStatus(qint64 lotId) const
{
    DatabaseJob<std::map<qint64, AnalyteStatus>> job = m_db.run([lotId](Connection &c) { return lotAnalyteStatusOn(c, lotId); });
    co_return co_await job;
}

void ControlsRepository::writeEvaluationOn(Connection &c, qint64 lotId, qint64 analyteId,
                                           const std::vector<EntryJudgement> &judgements)
{
    // Everything stored for the pair is read once, up front; the loop then works on this copy.
    PairViolations stored = readPairViolations(c, lotId, analyteId);
    // One prepared statement each, reused for every row that changes.
    sqlite::Statement verdict(c, kSetVerdictSql);
    // Deleted together at the end: one by one, each would scan the corrective actions for the
    // ones that refer to it.
    QStringList removed;
    auto removeAll = [&](const std::vector<StoredViolation> &list) {
        for (const StoredViolation &v : list)
            removed.append(QString::number(v.id));
    };
    std::vector<ViolationWrite> toAdd;
    for (const EntryJudgement &j : judgements) {
        // The verdict is written only when it differs from the stored one. The number of changed
        // rows is handed to requireChanged.
        if (j.storedVerdict != j.verdict) {
            verdict.reset();
            verdict.bindAll({j.verdict, j.entryId});
            verdict.step();
            requireChanged(c.changes());
        }
        std::vector<const ViolationWrite *> wanted;
        // A hit whose entry and rule already have a resolved violation is not written again, so a
        // closed violation never reopens.
        for (const ViolationWrite &hit : j.hits)
            if (!stored.resolvedKeys.contains(violationKey(j.entryId, hit.rule)))
                wanted.push_back(&hit);
        const auto it = stored.open.find(j.entryId);
        static const std::vector<StoredViolation> none;
        const std::vector<StoredViolation> &have = it == stored.open.end() ? none : it->second;
        // When the stored open violations differ from the wanted ones, all of them are queued for
        // deletion and the wanted ones are inserted afresh, stamped with the result's entered
        // time.
        if (!sameViolations(have, wanted, j.enteredAt)) {
            removeAll(have);
            toAdd.clear();
            for (const ViolationWrite *w : wanted)
                toAdd.push_back(*w);
            addViolationsOn(c, j.entryId, j.enteredAt, toAdd);
        }
        // Removing a judged entry from the copy leaves only the entries the evaluation did not
        // judge, which the loop after this one deletes.
        if (it != stored.open.end())
            stored.open.erase(it);
    }
    // Open violations of results the evaluation did not judge are not kept either.
    for (const auto &[entryId, list] : stored.open)
        removeAll(list);
    // For example, ids 3, 8 and 11 become "[3,8,11]", and json_each turns that text back into the
    // ids for one cascaded delete.
    if (!removed.isEmpty())
        sqlite::deleteCascading(c, QStringLiteral("westgard_violations"), QStringLiteral("id IN (SELECT value FROM json_each(?))"),
                                {QLatin1Char('[') + removed.join(QLatin1Char(',')) + QLatin1Char(']')});
}

QCoro::Task<> ControlsRepository::writeEvaluation(qint64 lotId, qint64 analyteId,
                                                  std::vector<EntryJudgement> judgements) const
{
    DatabaseJob<void> job = m_db.run([lotId, analyteId, judgements = std::move(judgements)](Connection &c) mutable {
        // The stored verdicts are re-read inside the immediate transaction, so they match what
        // writeEvaluationOn compares against.
        sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
        // The stored verdicts as they are now; results deleted since they were read are passed over.
        std::map<qint64, std::optional<QString>> now;
        for (const Entry &e : entriesOn(c, lotId, analyteId))
            now[e.id] = e.verdict;
        std::vector<EntryJudgement> present;
        present.reserve(judgements.size());
        for (EntryJudgement &j : judgements) {
            const auto it = now.find(j.entryId);
            // Judgements of results no longer stored are dropped.
            if (it == now.end())
                continue;
            j.storedVerdict = it->second;
            present.push_back(std::move(j));
        }
        writeEvaluationOn(c, lotId, analyteId, present);
        tx.commit();
    });
    co_await job;
}

// ---- corrective actions --------------------------------------------------------------------

void ControlsRepository::recordCorrectiveActionOn(Connection &c, const QString &action, qint64 entryId,
                                                 const QString &verifiedBy, qint64 violationsAfter)
{
    // An empty action stores NULL and resolves no violation.
    qc::executeById(c, QStringLiteral("UPDATE entries\n   SET corrective_action = ?\n WHERE id = ?"),
                    {action.isEmpty() ? QVariant() : QVariant(action), entryId});
    if (action.isEmpty())
        return;
    // Only unresolved violations of this result with an id above violationsAfter are closed, in id
    // order. Each gets a closed action whose cause comes from causeText.
    const Rows open = c.query(QStringLiteral("SELECT * FROM westgard_violations\n"
                                             " WHERE id > ? AND entry_id = ? AND resolved = 0\n ORDER BY id"),
                              {violationsAfter, entryId});
    for (const sqlite::Row &v : open) {
        const qint64 violationId = v.value(QStringLiteral("id")).toLongLong();
        const QVariant pe = v.value(QStringLiteral("probable_error"));
        const QVariant desc = v.value(QStringLiteral("description"));
        // An invalid probable_error or description becomes std::nullopt, so causeText falls back
        // from one to the other.
        const QString cause =
            causeText(v.value(QStringLiteral("rule")).toString(),
                      pe.isValid() ? std::optional<QString>(pe.toString()) : std::nullopt,
                      desc.isValid() ? std::optional<QString>(desc.toString()) : std::nullopt);
        insertClosedAction(c, violationId, cause, action, verifiedBy);
        markResolved(c, violationId);
    }
}

QCoro::Task<> ControlsRepository::recordCorrectiveAction(QString action, qint64 entryId, QString verifiedBy) const
{
    // The action is trimmed before the job starts, so whitespace alone counts as empty and
    // resolves nothing.
    DatabaseJob<void> job = m_db.run([action = action.trimmed(), entryId, verifiedBy](Connection &c) {
        sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
        // Called without violationsAfter, so the default given in the class is used.
        recordCorrectiveActionOn(c, action, entryId, verifiedBy);
        tx.commit();
    });
    co_await job;
}

QCoro::Task<bool> ControlsRepository::resolveViolation(qint64 violationId, QString cause, QString action,
                                                       QString verifiedBy) const
{
    // The check and the writes share one job and one transaction: nothing can close the violation in
    // between, and a failed write leaves no action row behind a violation that stays open (a retry
    // would otherwise add a second one).
    DatabaseJob<bool> job = m_db.run([violationId, cause, action, verifiedBy](Connection &c) {
        sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
        // A violation that is missing or already resolved makes the job answer false before
        // anything is written, and commit is never reached.
        if (c.query(QStringLiteral("SELECT 1 FROM westgard_violations WHERE id = ? AND resolved = 0"), {violationId}).empty())
            return false;
        insertClosedAction(c, violationId, cause, action, verifiedBy);
        markResolved(c, violationId);
        // The action is also added to the result's own text, unless that text already contains it.
        appendEntryAction(c, violationId, action);
        tx.commit();
        return true;
    });
    co_return co_await job;
}


QCoro::Task<sqlite::Rows> ControlsRepository::correctiveActions() const
{
    DatabaseJob<Rows> job = m_db.run([](Connection &c) {
        // Left joins keep an action whose violation, result, analyte, lot or material cannot be
        // found, with NULL in those columns. The 50 newest actions come first.
        return c.query(QStringLiteral("SELECT c.*, v.rule, a.name AS analyte_name, m.name AS material_name\n"
                                      "  FROM corrective_actions c\n"
                                      "  LEFT JOIN westgard_violations v ON v.id = c.violation_id\n"
                                      "  LEFT JOIN entries e ON e.id = v.entry_id\n"
                                      "  LEFT JOIN analytes a ON a.id = e.analyte_id\n"
                                      "  LEFT JOIN control_lots l ON l.id = e.lot_id\n"
                                      "  LEFT JOIN control_materials m ON m.id = l.material_id\n"
                                      " ORDER BY c.created_at DESC\n"
                                      " LIMIT ?"),
                       {50});
    });
    co_return co_await job;
}

} // namespace qc
