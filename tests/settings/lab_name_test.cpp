/*
 * Tests loadLabName, saveLabName and isDefaultLabName against a temporary database. The settings
 * row is written and read with raw SQL, so the code under test is checked from outside. Loading
 * trims the stored text and falls back to the default word for a missing row, a NULL value, an
 * empty string or blanks, and it also sets labNameNotifier. Saving stores the trimmed text and
 * announces it once through the notifier's changed signal. On a database that was never opened,
 * both calls throw DatabaseStateError and leave the notifier untouched.
 */
#include "features/settings/lab_name.h"

#include "core/database/app_database.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qc;
using qc::test::runSync;

namespace {

void storeRaw(test::TempDatabase &t, const QVariant &value)
{
    // The old row is deleted first, so each case starts from exactly the value given. The marker
    // "<missing>" means no row is inserted. A null QVariant converts to an empty string, not the
    // marker, so it is inserted as an SQL NULL.
    t.sync([value](sqlite::Connection &c) {
        c.execute(QStringLiteral("DELETE FROM settings WHERE key = 'lab_name'"));
        if (value.toString() != QStringLiteral("<missing>"))
            c.execute(QStringLiteral("INSERT INTO settings(key, value) VALUES('lab_name', ?)"), {value});
    });
}

QVariant storedRaw(test::TempDatabase &t)
{
    return t.sync([](sqlite::Connection &c) {
        const auto rows = c.query(QStringLiteral("SELECT value FROM settings WHERE key = 'lab_name'"));
        // A missing row is reported as "<missing>", so the test can tell it apart from a stored
        // empty string.
        return rows.empty() ? QVariant(QStringLiteral("<missing>")) : rows.front().value(QStringLiteral("value"));
    });
}

} // namespace

TEST(LabName, LoadReadsTheStoredNameTrimmedOrTheDefaultWord)
{
    struct Case {
        const char *what;
        QVariant stored;
        QString expected;
    };
    const Case cases[] = {
        {"seeded value of a new file", QStringLiteral("آزمایشگاه"), QStringLiteral("آزمایشگاه")},
        {"a name with blanks around it", QStringLiteral("  آزمایشگاه مهر \t"), QStringLiteral("آزمایشگاه مهر")},
        {"only blanks", QStringLiteral("   "), QStringLiteral("آزمایشگاه")},
        {"empty", QStringLiteral(""), QStringLiteral("آزمایشگاه")},
        {"NULL value", QVariant(), QStringLiteral("آزمایشگاه")},
        {"no row at all", QStringLiteral("<missing>"), QStringLiteral("آزمایشگاه")},
    };
    test::TempDatabase t;
    for (const Case &c : cases) {
        storeRaw(t, c.stored);
        // The notifier is cleared before each load, so the check that follows shows that this load
        // set it.
        labNameNotifier().setValue(std::nullopt);
        EXPECT_EQ(runSync(loadLabName(t.db())), c.expected) << c.what;
        EXPECT_EQ(labNameNotifier().value(), c.expected) << c.what;
    }
}

TEST(LabName, SaveStoresTheTrimmedTextAndAnnouncesIt)
{
    test::TempDatabase t;
    // The notifier is cleared before the spy is attached, so the save must emit changed exactly
    // once.
    labNameNotifier().setValue(std::nullopt);
    QSignalSpy spy(&labNameNotifier(), &LabNameNotifier::changed);

    runSync(saveLabName(t.db(), QStringLiteral("  آزمایشگاه تشخیص طبی پارس  ")));
    EXPECT_EQ(storedRaw(t).toString(), QStringLiteral("آزمایشگاه تشخیص طبی پارس"));
    EXPECT_EQ(labNameNotifier().value(), QStringLiteral("آزمایشگاه تشخیص طبی پارس"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(isDefaultLabName(labNameNotifier().value()));

    // An empty name is stored empty, and the holder falls back to the default word.
    runSync(saveLabName(t.db(), QStringLiteral("   ")));
    // A blank name is stored as an empty string, not deleted. The notifier then holds the default
    // word, and isDefaultLabName reports true for it.
    EXPECT_EQ(storedRaw(t).toString(), QString());
    EXPECT_EQ(labNameNotifier().value(), QStringLiteral("آزمایشگاه"));
    EXPECT_TRUE(isDefaultLabName(labNameNotifier().value()));
    EXPECT_EQ(runSync(loadLabName(t.db())), QStringLiteral("آزمایشگاه"));
}

TEST(LabName, SavedNameSurvivesReopeningTheFile)
{
    test::TempDatabase t;
    runSync(saveLabName(t.db(), QStringLiteral("Lab <b>One</b>")));
    // A second AppDatabase on the same path stands for a later run of the program. It needs init
    // before use, and the markup-like text must come back exactly as it was saved.
    AppDatabase reopened(t.path());
    runSync(reopened.init());
    labNameNotifier().setValue(std::nullopt);
    EXPECT_EQ(runSync(loadLabName(reopened)), QStringLiteral("Lab <b>One</b>"));
}

TEST(LabName, FailuresPassOnAndLeaveTheHolderAlone)
{
    // This path lies in a directory that does not exist and init is never called, so both calls
    // must throw. The notifier keeps "Before" because a failure changes nothing.
    AppDatabase closed(QStringLiteral("/nonexistent/never-opened.db"));
    labNameNotifier().setValue(QStringLiteral("Before"));
    EXPECT_THROW(runSync(loadLabName(closed)), DatabaseStateError);
    EXPECT_THROW(runSync(saveLabName(closed, QStringLiteral("After"))), DatabaseStateError);
    EXPECT_EQ(labNameNotifier().value(), QStringLiteral("Before"));
}
