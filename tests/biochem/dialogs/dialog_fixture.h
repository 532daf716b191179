// A shown screen over a real database, for the tests of the master-data dialogs.
#pragma once

#include "core/widgets/field_block.h"
#include "features/biochemistry/dialogs/master_data_dialog.h"
#include "features/controls/controls_repository.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qc {

using test::runSync;

// Each test gets a fresh temporary database, a repository over it and a shown 800 by 600 top-level
// widget that the dialogs open over. Members are built in declaration order, so db exists before
// repo takes db.db().
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.resize(800, 600);
        screen.show();
        // Waits until the window is really exposed, so later focus, key clicks and window-modal
        // dialogs act on a mapped window; the ASSERT stops the test if this fails.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    }

    template <typename D>
    D *dialog()
    {
        // findChild searches every descendant of screen and returns the first match. EXPECT_NE
        // records a failure but still returns null, so callers ASSERT on the result.
        D *d = screen.findChild<D *>();
        EXPECT_NE(d, nullptr);
        return d;
    }

    static void type(FieldBlock *block, const QString &text) { block->field()->setText(text); }
    static void press(MasterDataDialog *d) { d->actionButton()->click(); }
    static bool waitIdle(MasterDataDialog *d)
    {
        QPointer<MasterDataDialog> guard(d);
        // QPointer turns null if the dialog is deleted, so the wait ends once the save is over or
        // the dialog is gone; it returns false after 5000 ms.
        return QTest::qWaitFor([&] { return !guard || !guard->saving(); }, 5000);
    }

    sqlite::Rows rows(const QString &sql)
    {
        return db.sync([sql](sqlite::Connection &c) { return c.query(sql); });
    }
    void exec(const QString &sql)
    {
        db.sync([sql](sqlite::Connection &c) { c.execBatch(sql); });
    }
    qint64 count(const QString &table)
    {
        // COUNT(*) always gives exactly one row, so front() is safe here; the column is aliased n
        // to read it by name.
        return rows(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table).front().value("n").toLongLong();
    }
    qint64 addMaterial(const QString &name, std::optional<QString> level)
    {
        // Every material made this way has company "Acme"; a nullopt level is passed on as it is,
        // and the edit test reads it back as an invalid QVariant.
        return runSync(repo.createMaterial(name, QStringLiteral("Acme"), level));
    }

    test::TempDatabase db;
    ControlsRepository repo{db.db()};
    QWidget screen;
};

} // namespace qc
