/*
 * Holds the database format as SQL text and runs it. A new file gets every creation statement in
 * one batch, then its seed rows. An older file gets only the upgrade steps its stored user_version
 * still lacks. The tables added by upgrades keep their statement in one constant each, so new and
 * upgraded files get the same definition. Each routine uses the caller's connection and leaves the
 * transaction to it.
 */
#include "core/database/schema.h"

#include "core/database/installation.h"
#include "core/utils/clock.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace qc {

namespace {

// Also run alone by migrate for files older than version 2, so the text is shared, not repeated.
const QString kHemaWorksheet = QStringLiteral(
    "CREATE TABLE hema_worksheet (id INTEGER PRIMARY KEY AUTOINCREMENT, test_type TEXT NOT NULL, title TEXT, "
    "ref_date INTEGER, payload TEXT NOT NULL, summary TEXT, created_at INTEGER NOT NULL);");

// IF NOT EXISTS lets migrate run it against a file that already has the table.
const QString kValidationRecords = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS validation_records (id INTEGER PRIMARY KEY AUTOINCREMENT, tool TEXT NOT NULL, "
    "title TEXT, payload TEXT NOT NULL, summary TEXT, created_by TEXT, created_at INTEGER NOT NULL);");

} // namespace

const QStringList &Schema::createStatements()
{
    // Built once, on the first call; each table others refer to comes before them. Deletes cascade
    // from a control material to its lots and analytes, from those to lot_profiles and entries,
    // and from entries to westgard_violations; a deleted violation only sets
    // corrective_actions.violation_id to NULL. Of these child keys only entries.lot_id (first
    // column of the index) and lot_profiles.lot_id (first of its UNIQUE pair) count as searchable
    // in isSearchable's sense.
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);"),
        QStringLiteral("CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL UNIQUE, "
                       "password_hash TEXT NOT NULL, full_name TEXT NOT NULL, role TEXT NOT NULL DEFAULT 'operator', "
                       "is_active INTEGER NOT NULL DEFAULT 1, created_at INTEGER NOT NULL);"),
        QStringLiteral("CREATE TABLE devices (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, model TEXT, "
                       "section TEXT, created_at INTEGER NOT NULL);"),
        QStringLiteral("CREATE TABLE operators (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, code TEXT, "
                       "created_at INTEGER NOT NULL);"),
        QStringLiteral("CREATE TABLE control_materials (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
                       "company TEXT, level TEXT, section TEXT NOT NULL DEFAULT 'biochem', description TEXT, "
                       "is_pinned INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL);"),
        QStringLiteral("CREATE TABLE control_lots (id INTEGER PRIMARY KEY AUTOINCREMENT, material_id INTEGER NOT NULL, "
                       "lot_number TEXT NOT NULL, start_date INTEGER, end_date INTEGER, expire_date INTEGER, "
                       "status TEXT NOT NULL DEFAULT 'building', use_reference INTEGER NOT NULL DEFAULT 0, "
                       "created_at INTEGER NOT NULL, "
                       "FOREIGN KEY(material_id) REFERENCES control_materials(id) ON DELETE CASCADE);"),
        QStringLiteral("CREATE TABLE analytes (id INTEGER PRIMARY KEY AUTOINCREMENT, material_id INTEGER NOT NULL, "
                       "name TEXT NOT NULL, unit TEXT, tea REAL, acceptable_cv REAL, decimals INTEGER NOT NULL DEFAULT 2, "
                       "created_at INTEGER NOT NULL, "
                       "FOREIGN KEY(material_id) REFERENCES control_materials(id) ON DELETE CASCADE);"),
        QStringLiteral("CREATE TABLE lot_profiles (id INTEGER PRIMARY KEY AUTOINCREMENT, lot_id INTEGER NOT NULL, "
                       "analyte_id INTEGER NOT NULL, mean REAL, sd REAL, cv REAL, target REAL, "
                       "n INTEGER NOT NULL DEFAULT 0, is_manual INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL, "
                       "FOREIGN KEY(lot_id) REFERENCES control_lots(id) ON DELETE CASCADE, "
                       "FOREIGN KEY(analyte_id) REFERENCES analytes(id) ON DELETE CASCADE, "
                       "UNIQUE(lot_id, analyte_id));"),
        QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, lot_id INTEGER NOT NULL, "
                       "analyte_id INTEGER NOT NULL, value REAL NOT NULL, entered_at INTEGER NOT NULL, "
                       "operator_id INTEGER, device_id INTEGER, comment TEXT, is_rejected INTEGER NOT NULL DEFAULT 0, "
                       "verdict TEXT, recorded_by TEXT, corrective_action TEXT, "
                       "FOREIGN KEY(lot_id) REFERENCES control_lots(id) ON DELETE CASCADE, "
                       "FOREIGN KEY(analyte_id) REFERENCES analytes(id) ON DELETE CASCADE);"),
        QStringLiteral("CREATE INDEX idx_entries_lot_analyte ON entries(lot_id, analyte_id, entered_at);"),
        QStringLiteral("CREATE TABLE westgard_violations (id INTEGER PRIMARY KEY AUTOINCREMENT, entry_id INTEGER NOT NULL, "
                       "rule TEXT NOT NULL, verdict TEXT NOT NULL, probable_error TEXT, description TEXT, "
                       "resolved INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, "
                       "FOREIGN KEY(entry_id) REFERENCES entries(id) ON DELETE CASCADE);"),
        QStringLiteral("CREATE TABLE corrective_actions (id INTEGER PRIMARY KEY AUTOINCREMENT, violation_id INTEGER, "
                       "cause TEXT, action TEXT, verified_by TEXT, status TEXT NOT NULL DEFAULT 'open', "
                       "created_at INTEGER NOT NULL, "
                       "FOREIGN KEY(violation_id) REFERENCES westgard_violations(id) ON DELETE SET NULL);"),
        QStringLiteral("CREATE TABLE hema_ttest (id INTEGER PRIMARY KEY AUTOINCREMENT, test_name TEXT NOT NULL, "
                       "ref_method TEXT, test_method TEXT, note TEXT, created_at INTEGER NOT NULL);"),
        QStringLiteral("CREATE TABLE hema_ttest_pair (id INTEGER PRIMARY KEY AUTOINCREMENT, ttest_id INTEGER NOT NULL, "
                       "x REAL NOT NULL, y REAL NOT NULL, "
                       "FOREIGN KEY(ttest_id) REFERENCES hema_ttest(id) ON DELETE CASCADE);"),
        QStringLiteral("CREATE TABLE hema_duplicate (id INTEGER PRIMARY KEY AUTOINCREMENT, sample_id TEXT, "
                       "parameter TEXT NOT NULL, result1 REAL NOT NULL, result2 REAL NOT NULL, allowed_pct REAL, "
                       "verdict TEXT, comment TEXT, created_at INTEGER NOT NULL);"),
        QStringLiteral("CREATE TABLE hema_replicate (id INTEGER PRIMARY KEY AUTOINCREMENT, sample_id TEXT, "
                       "parameter TEXT NOT NULL, allowed_cv REAL, created_at INTEGER NOT NULL);"),
        QStringLiteral("CREATE TABLE hema_replicate_value (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "replicate_id INTEGER NOT NULL, value REAL NOT NULL, "
                       "FOREIGN KEY(replicate_id) REFERENCES hema_replicate(id) ON DELETE CASCADE);"),
        QStringLiteral("CREATE TABLE hema_check (id INTEGER PRIMARY KEY AUTOINCREMENT, sample_id TEXT, "
                       "parameter TEXT NOT NULL, initial_result REAL, reason TEXT, repeat_result REAL, "
                       "final_result REAL, approved_by TEXT, reportable INTEGER NOT NULL DEFAULT 0, "
                       "created_at INTEGER NOT NULL);"),
        kHemaWorksheet,
        kValidationRecords,
    };
    return statements;
}

// Knows only the two tables that upgrades create; any other name, or one differing in case, gets
// an empty string.
QString Schema::createStatementFor(const QString &table)
{
    if (table == QLatin1String("hema_worksheet"))
        return kHemaWorksheet;
    if (table == QLatin1String("validation_records"))
        return kValidationRecords;
    return {};
}

int Schema::storedVersion(sqlite::Connection &conn)
{
    const sqlite::Rows rows = conn.query(QStringLiteral("PRAGMA user_version"));
    // An empty result, or a value that does not convert to int, reads as 0, the user_version of a
    // new file.
    if (rows.empty() || rows.front().isEmpty())
        return 0;
    bool ok = false;
    const int v = rows.front().first().toInt(&ok);
    return ok ? v : 0;
}

void Schema::createAll(sqlite::Connection &conn)
{
    // Joined into one text so a single execBatch runs them in order and stops at the first that
    // fails.
    conn.execBatch(createStatements().join(QLatin1Char('\n')));
}

void Schema::seed(sqlite::Connection &conn)
{
    // Only hashPassword's digest is stored; users.username is UNIQUE, so seeding the same file
    // twice fails on this insert.
    conn.execute(QStringLiteral("INSERT INTO users(username, password_hash, full_name, role, is_active, created_at) "
                                "VALUES(?, ?, ?, ?, ?, ?)"),
                 {QStringLiteral("admin"), hashPassword(installation::initialAdminPassword()),
                  QStringLiteral("مدیر سیستم"), QStringLiteral("admin"), 1, clock::nowMs()});
    // settings.key is the primary key, so each insert fails if its key is already there.
    conn.execute(QStringLiteral("INSERT INTO settings(key, value) VALUES(?, ?)"),
                 {QStringLiteral("theme_mode"), QStringLiteral("light")});
    conn.execute(QStringLiteral("INSERT INTO settings(key, value) VALUES(?, ?)"),
                 {QStringLiteral("lab_name"), QStringLiteral("آزمایشگاه")});
}

void Schema::migrate(sqlite::Connection &conn, int oldVersion)
{
    // Each step is guarded only by oldVersion, in rising order: a file of version 3 runs the steps
    // for 4 and 5 and skips the first two.
    if (oldVersion < 2)
        conn.execBatch(QString(kHemaWorksheet));
    // A plain ADD COLUMN with no check, so it needs oldVersion to be right: ALTER TABLE fails on a
    // column that already exists.
    if (oldVersion < 3)
        conn.execBatch(QStringLiteral("ALTER TABLE analytes ADD COLUMN acceptable_cv REAL"));
    if (oldVersion < 4) {
        // Through addColumnIfMissing, so a file that already has these columns gets nothing added.
        addColumnIfMissing(conn, QStringLiteral("entries"), QStringLiteral("recorded_by"), QStringLiteral("TEXT"));
        addColumnIfMissing(conn, QStringLiteral("entries"), QStringLiteral("corrective_action"), QStringLiteral("TEXT"));
        conn.execBatch(kValidationRecords);
    }
    // The DEFAULT is what lets ALTER TABLE add a NOT NULL column to a table with rows; each
    // existing material gets 0.
    if (oldVersion < 5)
        addColumnIfMissing(conn, QStringLiteral("control_materials"), QStringLiteral("is_pinned"),
                           QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
}

void Schema::addColumnIfMissing(sqlite::Connection &conn, const QString &table, const QString &column,
                                const QString &definition)
{
    // Table and column names are our own constants; refuse anything that is not a plain name.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The names are spliced into the SQL text, since table and column names cannot be bound
    // parameters; "entries" passes, "entries(x)" does not.
    if (!plainName.match(table).hasMatch() || !plainName.match(column).hasMatch())
        throw sqlite::SqliteError(1, QStringLiteral("invalid table or column name"));
    const sqlite::Rows info = conn.query(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    if (info.empty())
        return;
    for (const sqlite::Row &r : info) {
        // An exact, case-sensitive match on each table_info row's name.
        if (r.value(QStringLiteral("name")).toString() == column)
            return;
    }
    conn.execBatch(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, definition));
}

QString Schema::hashPassword(const QString &password)
{
    // For a 9-character prefix and the password "abc", 12 characters are hashed as UTF-8 into 32
    // bytes, returned as 64 hex digits.
    const QByteArray bytes = (installation::passwordSaltPrefix() + password).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace qc
