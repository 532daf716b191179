// Ways to make the program's own work on its real file fail, as another program or the file
// system would make it fail.
#pragma once

#include "core/database/sqlite.h"
#include "core/theme/app_theme.h"
#include "core/widgets/snack_bar.h"
#include "support/temp_database.h"
#include "support/ui_fixture.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QString>
#include <QStringList>

namespace qc::test {

// Every write of the program's connection fails as on a read-only file; reads still work.
inline void refuseWrites(TempDatabase &db, bool refuse = true)
{
    db.sync([refuse](sqlite::Connection &c) {
        c.execBatch(refuse ? QStringLiteral("PRAGMA query_only = ON") : QStringLiteral("PRAGMA query_only = OFF"));
    });
}

// Another program holding the file while this lives: a second connection keeps an exclusive
// lock, so the program's reads and writes find it busy. The program's connection waits only a
// moment for it (instead of its usual seconds) and gets its usual wait back at the end.
class OtherProgramHolds {
public:
    explicit OtherProgramHolds(TempDatabase &db, int waitMs = 30) : m_db(db)
    {
        m_db.sync([waitMs](sqlite::Connection &c) { sqlite3_busy_timeout(c.handle(), waitMs); });
        EXPECT_EQ(sqlite3_open(db.path().toUtf8().constData(), &m_other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~OtherProgramHolds()
    {
        sqlite3_exec(m_other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_other);
        m_db.sync([](sqlite::Connection &c) { sqlite3_busy_timeout(c.handle(), sqlite::Connection::kBusyTimeoutMs); });
    }
    OtherProgramHolds(const OtherProgramHolds &) = delete;
    OtherProgramHolds &operator=(const OtherProgramHolds &) = delete;

private:
    TempDatabase &m_db;
    sqlite3 *m_other = nullptr;
};

// What the user reads as the reason of a failure on such a file.
inline const QString kReadOnlyReason = QStringLiteral("پرونده\u200cی پایگاه داده فقط\u200cخواندنی است");
inline const QString kInUseReason =
    QStringLiteral("پرونده\u200cی پایگاه داده در دست برنامه\u200cی دیگری است؛ کمی بعد دوباره امتحان کنید");

// The message of a snack bar in the error colour over context's window, once one shows; empty
// when none shows.
inline QString failureShown(QWidget *context)
{
    waitUntil([&] {
        SnackBar *s = SnackBar::current(context);
        return s && s->color() == colors::error;
    });
    SnackBar *s = SnackBar::current(context);
    return s && s->color() == colors::error ? s->message() : QString();
}

// Every message in the error colour that a snack bar shows while this lives, in order (one
// replaced at once by the next is counted too).
class FailuresTold : public QObject {
public:
    FailuresTold() { qApp->installEventFilter(this); }
    ~FailuresTold() override { qApp->removeEventFilter(this); }
    FailuresTold(const FailuresTold &) = delete;
    FailuresTold &operator=(const FailuresTold &) = delete;

    QStringList messages;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *bar = qobject_cast<SnackBar *>(watched); bar && bar->color() == colors::error)
                messages << bar->message();
        return false;
    }
};

} // namespace qc::test
