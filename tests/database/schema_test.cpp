/*
 * Tests how AppDatabase::init creates a fresh file, migrates older ones and refuses files it
 * cannot use, along with Schema's helpers. writeOldFile builds a file at an older version by
 * running the current create statements, dropping what later versions added and stamping
 * user_version. init must then restore every missing piece, keep the rows and end at version 5.
 * The open tests compare SHA-256 digests of the whole file before and after, to prove that nothing
 * was written. ReadOnlyGuard makes a file or folder unwritable for a scope, and the busy test
 * holds a raw exclusive lock from a second sqlite3 handle.
 */
#include "core/database/app_database.h"
#include "core/database/schema.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace qc;
using qc::test::runSync;

namespace {

// Skips sqlite_autoindex entries, which SQLite makes itself for UNIQUE and PRIMARY KEY
// constraints, so only declared indexes are listed. Names are sorted so whole lists can be
// compared.
QStringList names(sqlite::Connection &c, const char *type)
{
    QStringList out;
    for (const auto &r : c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name"),
                                 {QString::fromLatin1(type)}))
        out << r.value("name").toString();
    return out;
}

QStringList columns(sqlite::Connection &c, const QString &table)
{
    QStringList out;
    for (const auto &r : c.query(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        out << r.value("name").toString();
    return out;
}

// Reads the first column of the first row; callers pass only queries that yield exactly one row.
qint64 scalar(sqlite::Connection &c, const QString &sql)
{
    return c.query(sql).front().first().toLongLong();
}

// The digest covers every byte, so even a header-only write such as a changed user_version alters
// it.
QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Builds, with a plain connection, a file in the shape it had at `version` (1..5), holding a few rows.
void writeOldFile(const QString &path, int version)
{
    // Works backwards from version 5. For version 2 it drops is_pinned (added at 5), recorded_by,
    // corrective_action and validation_records (added at 4) and acceptable_cv (added at 3), but
    // keeps hema_worksheet.
    sqlite::Connection c(path);
    c.execBatch(Schema::createStatements().join('\n'));
    if (version < 5)
        c.execBatch(QStringLiteral("ALTER TABLE control_materials DROP COLUMN is_pinned"));
    if (version < 4)
        c.execBatch(QStringLiteral("ALTER TABLE entries DROP COLUMN recorded_by; ALTER TABLE entries DROP COLUMN corrective_action;"
                                   "DROP TABLE validation_records;"));
    if (version < 3)
        c.execBatch(QStringLiteral("ALTER TABLE analytes DROP COLUMN acceptable_cv"));
    if (version < 2)
        c.execBatch(QStringLiteral("DROP TABLE hema_worksheet"));
    // These inserts use only columns present at version 1, so the same rows fit every version.
    c.execBatch(QStringLiteral(
        "INSERT INTO users(username, password_hash, full_name, role, is_active, created_at) VALUES('old', 'h', 'Old User', 'operator', 1, 1);"
        "INSERT INTO control_materials(name, section, created_at) VALUES('Control N', 'biochem', 2);"
        "INSERT INTO control_lots(material_id, lot_number, created_at) VALUES(1, 'L-1', 3);"
        "INSERT INTO analytes(material_id, name, created_at) VALUES(1, 'Glucose', 4);"
        "INSERT INTO entries(lot_id, analyte_id, value, entered_at) VALUES(1, 1, 101.5, 5);"
        "INSERT INTO settings(key, value) VALUES('theme_mode', 'dark');"));
    // The version is stamped last, once the shape matches it.
    c.execBatch(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// Makes a file or folder refuse every writer for the guard's life: immutable where the file
// system allows it (a superuser ignores plain permissions), else without write permission.
class ReadOnlyGuard {
public:
    explicit ReadOnlyGuard(QString path) : m_path(std::move(path))
    {
        // chattr exits with 0 only when it set the immutable attribute; otherwise the code falls
        // back to dropping write permission for owner and group.
        m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) == 0;
        if (!m_immutable)
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ExeGroup);
    }
    ~ReadOnlyGuard()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        // Restores owner write permission so the temporary folder and its file can be removed
        // afterwards.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // False when this machine let a write through all the same (nothing to test then).
    bool holds() const
    {
        // A folder is probed by creating a file in it. A probe that was created is removed at
        // once, so the later check of the folder's file list still sees only the database.
        if (QFileInfo(m_path).isDir()) {
            QFile probe(QDir(m_path).filePath(QStringLiteral("probe")));
            const bool opened = probe.open(QIODevice::WriteOnly);
            if (opened)
                probe.remove();
            return !opened;
        }
        QFile f(m_path);
        // For a plain file, the guard holds when opening it for read-write fails.
        return !f.open(QIODevice::ReadWrite);
    }

private:
    QString m_path;
    bool m_immutable = false;
};

} // namespace

TEST(SchemaCreate, FreshFileHasEveryTableTheIndexTheSeedRowsAndVersion5)
{
    test::TempDatabase t;
    t.sync([](sqlite::Connection &c) {
        // sqlite_sequence appears because SQLite creates it for tables declared with
        // AUTOINCREMENT.
        const QStringList expectedTables = {
            "analytes", "control_lots", "control_materials", "corrective_actions", "devices", "entries",
            "hema_check", "hema_duplicate", "hema_replicate", "hema_replicate_value", "hema_ttest",
            "hema_ttest_pair", "hema_worksheet", "lot_profiles", "operators", "settings", "sqlite_sequence",
            "users", "validation_records", "westgard_violations"};
        EXPECT_EQ(names(c, "table"), expectedTables);
        EXPECT_EQ(names(c, "index"), QStringList{"idx_entries_lot_analyte"});
        EXPECT_EQ(scalar(c, "PRAGMA user_version"), 5);
        // foreign_keys is a setting of each connection, so 1 here shows that the handle given by
        // sync turned it on.
        EXPECT_EQ(scalar(c, "PRAGMA foreign_keys"), 1);

        const auto users = c.query("SELECT * FROM users");
        ASSERT_EQ(users.size(), 1u);
        EXPECT_EQ(users[0].value("username").toString(), "admin");
        EXPECT_EQ(users[0].value("full_name").toString(), QStringLiteral("مدیر سیستم"));
        EXPECT_EQ(users[0].value("role").toString(), "admin");
        EXPECT_EQ(users[0].value("is_active").toLongLong(), 1);
        // The seeded hash must equal hashPassword of the fixed test password, so the seed and the
        // hash function have to agree.
        EXPECT_EQ(users[0].value("password_hash").toString(), Schema::hashPassword("admin-test-pw"));
        // created_at must be stored as an integer, not text.
        EXPECT_EQ(users[0].value("created_at").typeId(), QMetaType::LongLong);

        const auto settings = c.query("SELECT key, value FROM settings ORDER BY key");
        ASSERT_EQ(settings.size(), 2u);
        EXPECT_EQ(settings[0].value("key").toString(), "lab_name");
        EXPECT_EQ(settings[0].value("value").toString(), QStringLiteral("آزمایشگاه"));
        // Sorted by key, the second row is theme_mode, since lab_name sorts before it.
        EXPECT_EQ(settings[1].value("value").toString(), "light");

        EXPECT_EQ(columns(c, "entries"),
                  (QStringList{"id", "lot_id", "analyte_id", "value", "entered_at", "operator_id", "device_id",
                               "comment", "is_rejected", "verdict", "recorded_by", "corrective_action"}));
    });
}

TEST(SchemaCreate, DeleteRulesCascadeAndKeepCorrectiveActions)
{
    test::TempDatabase t;
    t.sync([](sqlite::Connection &c) {
        // Deleting the material must cascade through lots and analytes to profiles, results and
        // violations, while the corrective action survives with a NULL violation_id.
        c.execBatch(
            "INSERT INTO control_materials(name, created_at) VALUES('M', 1);"
            "INSERT INTO control_lots(material_id, lot_number, created_at) VALUES(1, 'L', 1);"
            "INSERT INTO analytes(material_id, name, created_at) VALUES(1, 'A', 1);"
            "INSERT INTO lot_profiles(lot_id, analyte_id, updated_at) VALUES(1, 1, 1);"
            "INSERT INTO entries(lot_id, analyte_id, value, entered_at) VALUES(1, 1, 5.0, 1);"
            "INSERT INTO westgard_violations(entry_id, rule, verdict, created_at) VALUES(1, '1_3s', 'reject', 1);"
            "INSERT INTO corrective_actions(violation_id, action, status, created_at) VALUES(1, 'recalibrated', 'closed', 1);"
            "DELETE FROM control_materials WHERE id = 1;");
        for (const char *table : {"control_lots", "analytes", "lot_profiles", "entries", "westgard_violations"})
            EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
        const auto actions = c.query("SELECT violation_id FROM corrective_actions");
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_FALSE(actions[0].value("violation_id").isValid());
    });
}

TEST(SchemaCreate, ProfilesAreUniquePerLotAndAnalyte)
{
    test::TempDatabase t;
    // The second profile for the same lot and analyte breaks the uniqueness rule; its SqliteError
    // propagates out through sync.
    EXPECT_THROW(t.sync([](sqlite::Connection &c) {
        c.execBatch("INSERT INTO control_materials(name, created_at) VALUES('M', 1);"
                    "INSERT INTO control_lots(material_id, lot_number, created_at) VALUES(1, 'L', 1);"
                    "INSERT INTO analytes(material_id, name, created_at) VALUES(1, 'A', 1);"
                    "INSERT INTO lot_profiles(lot_id, analyte_id, updated_at) VALUES(1, 1, 1);"
                    "INSERT INTO lot_profiles(lot_id, analyte_id, updated_at) VALUES(1, 1, 2);");
    }),
                 sqlite::SqliteError);
}

struct MigrationCase {
    int version;
};

class SchemaMigrate : public ::testing::TestWithParam<int> {};

// GetParam() is the version the old file claims, from 1 to 4.
TEST_P(SchemaMigrate, OlderFileGetsItsStepsKeepsItsRowsAndEndsAtVersion5)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.db");
    writeOldFile(path, GetParam());
    AppDatabase db(path);
    runSync(db.init());
    runSync(db.run([](sqlite::Connection &c) {
        EXPECT_EQ(scalar(c, "PRAGMA user_version"), 5);
        EXPECT_TRUE(columns(c, "analytes").contains("acceptable_cv"));
        EXPECT_EQ(columns(c, "entries").count("recorded_by"), 1);
        EXPECT_EQ(columns(c, "entries").count("corrective_action"), 1);
        EXPECT_EQ(columns(c, "control_materials").count("is_pinned"), 1);
        EXPECT_FALSE(columns(c, "hema_worksheet").isEmpty());
        EXPECT_FALSE(columns(c, "validation_records").isEmpty());
        // Rows kept, nothing seeded over them; existing materials are not pinned.
        EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM users"), 1);
        EXPECT_EQ(c.query("SELECT username FROM users").front().value("username").toString(), "old");
        // The added column's default of 0 is applied to the material that already existed.
        EXPECT_EQ(scalar(c, "SELECT is_pinned FROM control_materials"), 0);
        EXPECT_EQ(c.query("SELECT value FROM entries").front().value("value").toDouble(), 101.5);
        EXPECT_EQ(c.query("SELECT value FROM settings WHERE key='theme_mode'").front().value("value").toString(), "dark");
    }));
}

// Version 5 is left out here; Version5FileIsOpenedWithoutAnyWrite covers it.
INSTANTIATE_TEST_SUITE_P(Versions1To4, SchemaMigrate, ::testing::Values(1, 2, 3, 4));

TEST(SchemaMigrateGuards, ColumnsThatAlreadyExistAreNotAddedTwice)
{
    // A version-4 file that already has is_pinned; a version-3 file whose entries already has recorded_by.
    for (int version : {4, 3}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.db");
        writeOldFile(path, version);
        {
            sqlite::Connection c(path);
            // The version-4 file already has is_pinned, so the version-5 step must skip it. The
            // version-3 file already has recorded_by, so the version-4 step must skip that column
            // yet still add corrective_action and validation_records.
            if (version == 4)
                c.execBatch("ALTER TABLE control_materials ADD COLUMN is_pinned INTEGER NOT NULL DEFAULT 0");
            else
                c.execBatch("ALTER TABLE entries ADD COLUMN recorded_by TEXT");
        }
        AppDatabase db(path);
        ASSERT_NO_THROW(runSync(db.init())) << version;
        runSync(db.run([](sqlite::Connection &c) {
            EXPECT_EQ(columns(c, "control_materials").count("is_pinned"), 1);
            EXPECT_EQ(columns(c, "entries").count("recorded_by"), 1);
            EXPECT_EQ(columns(c, "entries").count("corrective_action"), 1);
            EXPECT_FALSE(columns(c, "validation_records").isEmpty());
        }));
    }
}

TEST(SchemaMigrateGuards, AddColumnIfMissingIgnoresAMissingTable)
{
    test::TempDatabase t;
    t.sync([](sqlite::Connection &c) {
        // Must neither throw nor create the table.
        Schema::addColumnIfMissing(c, "no_such_table", "x", "TEXT");
        EXPECT_TRUE(columns(c, "no_such_table").isEmpty());
    });
}

TEST(SchemaOpen, VersionAbove5IsLeftAloneAndMarked5)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("newer.db");
    {
        sqlite::Connection c(path);
        // Version 7 is above every step, so init runs no step and creates none of its own tables;
        // only the version number is rewritten.
        c.execBatch("CREATE TABLE future_table (x INTEGER); PRAGMA user_version = 7;");
    }
    AppDatabase db(path);
    runSync(db.init());
    runSync(db.run([](sqlite::Connection &c) {
        EXPECT_EQ(names(c, "table"), QStringList{"future_table"});
        EXPECT_EQ(scalar(c, "PRAGMA user_version"), 5);
    }));
}

TEST(SchemaOpen, Version5FileIsOpenedWithoutAnyWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("v5.db");
    // A version-5 file with rows: init must neither migrate, nor seed, nor restamp the version, so
    // the digest stays the same even after a read.
    writeOldFile(path, 5);
    const QByteArray before = fileDigest(path);
    AppDatabase db(path);
    runSync(db.init());
    EXPECT_EQ(runSync(db.getSetting("theme_mode")), QStringLiteral("dark"));
    EXPECT_EQ(fileDigest(path), before);
}

TEST(SchemaOpen, AFailingStepLeavesTheFileAsItWasAndTheHandleUnopened)
{
    // Claims version 2 but already has analytes.acceptable_cv: the step for versions below 3 fails.
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.db");
    writeOldFile(path, 3);
    {
        sqlite::Connection c(path);
        // The file already has acceptable_cv, so the step for versions below 3 tries to add it
        // again; the ALTER fails with a message naming the column.
        c.execBatch("PRAGMA user_version = 2");
    }
    const QByteArray before = fileDigest(path);

    AppDatabase db(path);
    try {
        runSync(db.init());
        FAIL() << "the migration must fail";
    } catch (const sqlite::SqliteError &e) {
        EXPECT_NE(e.message().indexOf("acceptable_cv"), -1) << e.message().toStdString();
    }
    EXPECT_FALSE(db.isOpen());
    EXPECT_THROW(db.db(), DatabaseStateError);
    // The steps that had already run leave no trace, and the version remains 2.
    EXPECT_EQ(fileDigest(path), before);
    {
        sqlite::Connection c(path);
        EXPECT_EQ(scalar(c, "PRAGMA user_version"), 2);
        EXPECT_FALSE(c.inTransaction());
    }
    // A second try opens the file afresh (never a closed connection) and fails the same way.
    EXPECT_THROW(runSync(db.init()), sqlite::SqliteError);
    EXPECT_FALSE(db.isOpen());
}

// A file the program could only read would start it and then fail every store: the open fails
// instead, with the reason, and the file keeps its bytes.
TEST(SchemaOpen, AReadOnlyFileOrFolderFailsTheOpenAndIsLeftAsItWas)
{
    for (const bool folder : {false, true}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("v5.db");
        writeOldFile(path, 5);
        const QByteArray before = fileDigest(path);
        {
            // A folder without write permission still allows reading the file, but not creating
            // the journal files SQLite writes beside it.
            ReadOnlyGuard guard(folder ? dir.path() : path);
            if (!guard.holds())
                GTEST_SKIP() << "this machine lets every write through";
            AppDatabase db(path);
            try {
                runSync(db.init());
                ADD_FAILURE() << "a read-only " << (folder ? "folder" : "file") << " must not open";
            } catch (const sqlite::SqliteError &e) {
                // The reason is checked by a word the message must contain, not by its full text.
                EXPECT_TRUE(e.message().contains(QStringLiteral("فقط"))) << e.message().toStdString();
            }
            EXPECT_FALSE(db.isOpen());
            EXPECT_EQ(db.path(), path); // the message can name the file
        }
        EXPECT_EQ(fileDigest(path), before) << folder;
        // Neither SQLite nor the probe may leave an extra file in the folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"v5.db"}) << folder;
    }
}

TEST(SchemaOpen, ADamagedFileFailsTheOpenBeforeAnythingIsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.db");
    writeOldFile(path, 5);
    {
        sqlite::Connection c(path);
        c.execBatch("BEGIN");
        // 3000 rows spread the results over many pages, so the middle page almost certainly
        // belongs to them.
        for (int i = 0; i < 3000; ++i)
            c.execute("INSERT INTO entries(lot_id, analyte_id, value, entered_at, recorded_by) VALUES(1, 1, ?, ?, 'someone')",
                      {100.0 + i % 7, qint64(i)});
        c.execBatch("COMMIT");
    }
    {
        // One page in the middle of the entries' pages turns to noise.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // 4096 is SQLite's default page size. For example, a 409600-byte file has 100 pages, and
        // the page at offset 50 × 4096 is overwritten.
        const qint64 pages = f.size() / 4096;
        f.seek((pages / 2) * 4096);
        f.write(QByteArray(4096, char(0x5A)));
    }
    const QByteArray before = fileDigest(path);
    AppDatabase db(path);
    // init must detect the damage and throw, and the unchanged digest shows it wrote nothing
    // before failing.
    EXPECT_THROW(runSync(db.init()), sqlite::SqliteError);
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(fileDigest(path), before);
}

TEST(SchemaOpen, AnEmptyFileIsTakenAsANewDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.db");
    // Opening write-only creates a zero-byte file, which SQLite treats as an empty database, so
    // init creates and seeds it.
    QFile(path).open(QIODevice::WriteOnly);
    AppDatabase db(path);
    runSync(db.init());
    EXPECT_EQ(runSync(db.getSetting("lab_name")), QStringLiteral("آزمایشگاه"));
}

// A version that cannot be read is not the version 0 of a new file: taken for one, the open would
// create every table again over the file's own and fail with "table settings already exists".
TEST(SchemaOpen, AVersionThatCannotBeReadFailsWithItsOwnError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("held.db");
    writeOldFile(path, 5);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    // The second handle's exclusive transaction blocks every read by other connections until its
    // ROLLBACK.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        sqlite::Connection c(path);
        // A 20 ms busy timeout makes the blocked read fail quickly instead of waiting the default
        // time.
        sqlite3_busy_timeout(c.handle(), 20);
        try {
            const int version = Schema::storedVersion(c);
            ADD_FAILURE() << "read version " << version << " from a file another program holds";
        } catch (const sqlite::SqliteError &e) {
            // storedVersion must pass SQLITE_BUSY on rather than report 0, which would look like a
            // new file.
            EXPECT_EQ(e.primaryCode(), SQLITE_BUSY) << e.message().toStdString();
        }
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    sqlite::Connection c(path);
    // Once the lock is released, the same call reads the real version.
    EXPECT_EQ(Schema::storedVersion(c), 5);
}

TEST(SchemaOpen, TwoHandlesOnOnePathShareOneConnection)
{
    test::TempDatabase t;
    AppDatabase second(t.path());
    runSync(second.init());
    // Equal addresses show that both handles use one shared connection for the path.
    EXPECT_EQ(&second.db(), &t.db().db());
}

TEST(SchemaHash, KnownDigestsWithTheTestSalt)
{
    struct Case {
        QString password;
        const char *digest;
    };
    const Case cases[] = {
        {"", "de02563802c676632c16f0524c67b27d5e406a46105d4131a8573de8e9225969"},
        {"secret", "c088a8f07fb73524c10d33dea57cf1f7104bcf8d5d0381f5fc1bb719850153f2"},
        {QStringLiteral("رمز۱۲۳"), "8c7b6ae5e8134e47e93ae1e3efa726e3b6a64c3153f633818e72405b8b012367"},
    };
    // The digests are fixed, so any change to the salt or the hashing breaks these cases,
    // including the one for the empty password.
    for (const Case &c : cases)
        EXPECT_EQ(Schema::hashPassword(c.password), QLatin1String(c.digest)) << c.password.toStdString();
}

TEST(AppDatabasePaths, DataFolderLiesBesideTheApplicationSupportFolder)
{
    EXPECT_EQ(QDir::fromNativeSeparators(AppDatabase::dataDirFor("/home/u/.local/share/orvanta")),
              "/home/u/.local/share/qc/Vestrabel");
    // A trailing separator on the input must give the same folder.
    EXPECT_EQ(QDir::fromNativeSeparators(AppDatabase::dataDirFor("/home/u/.local/share/orvanta/")),
              "/home/u/.local/share/qc/Vestrabel");
}
