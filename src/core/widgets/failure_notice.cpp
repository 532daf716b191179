/*
 * Turns a caught exception into a short reason. SQLite errors are mapped from their result code,
 * DatabaseStateError gives its fixed text, and any other exception gives its own what() text. Each
 * result is prefixed with the action that was not done. showFailure posts the text in a snack bar
 * in the error colour. showReadFailure skips the post when an error snack bar with the same reason
 * already shows. FailureOnce posts only the first failure until succeeded() is called.
 */
#include "core/widgets/failure_notice.h"

#include "core/database/app_database.h"
#include "core/database/sqlite.h"
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/reread_when_gone.h"
#include "core/widgets/snack_bar.h"

#include <sqlite3.h>

namespace qc {

namespace {

// SQLite's own message, kept after the plain sentence for whoever is asked for help.
QString withDetail(const QString &sentence, const QString &detail)
{
    // SQLite's detail may be blank once trimmed; the plain sentence is then used alone, with no
    // empty brackets.
    const QString d = detail.trimmed();
    if (d.isEmpty())
        return sentence;
    return sentence + QStringLiteral(" (") + ltrSpan(d) + QStringLiteral(")");
}

} // namespace

QString sqliteFailureReason(int extendedCode)
{
    // The low byte of an extended code is its primary code. For example, SQLITE_BUSY_SNAPSHOT (517
    // = 5 + 2 × 256) gives 5, SQLITE_BUSY.
    switch (extendedCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("پرونده\u200cی پایگاه داده در دست برنامه\u200cی دیگری است؛ کمی بعد دوباره امتحان کنید");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return QStringLiteral("پرونده\u200cی پایگاه داده فقط\u200cخواندنی است");
    case SQLITE_FULL:
        return QStringLiteral("دیسک پر است");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("پرونده\u200cی پایگاه داده آسیب دیده است");
    default:
        return QStringLiteral("خطایی در پایگاه داده رخ داد");
    }
}

QString failureReason(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const sqlite::SqliteError *>(&e)) {
        const QString plain = sqliteFailureReason(db->extendedCode());
        // The eight codes that have their own sentence are shown alone; any other code gets the
        // general sentence followed by SQLite's message in brackets.
        switch (db->primaryCode()) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
        case SQLITE_FULL:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return plain;
        default:
            return withDetail(plain, db->message());
        }
    }
    if (dynamic_cast<const DatabaseStateError *>(&e))
        return DatabaseStateError::text();
    // The program's own errors are written in Persian; those of the PDF writer, the print
    // service and the JSON reader say what failed in their own words, which are kept.
    const QString what = QString::fromUtf8(e.what()).trimmed();
    // An exception with an empty or blank what() gets the unknown-error sentence, never an empty
    // reason.
    if (what.isEmpty())
        return QStringLiteral("خطای ناشناخته");
    return what;
}

QString failureReason(const std::exception_ptr &e)
{
    // A null exception_ptr, and below any thrown value that is not a std::exception, also get the
    // unknown-error sentence.
    if (!e)
        return QStringLiteral("خطای ناشناخته");
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &caught) {
        return failureReason(caught);
    } catch (...) {
        return QStringLiteral("خطای ناشناخته");
    }
}

QString failureText(const QString &whatWasNotDone, const std::exception_ptr &e)
{
    return whatWasNotDone + QStringLiteral(": ") + failureReason(e);
}

void showFailure(QWidget *context, const QString &whatWasNotDone, const std::exception_ptr &e)
{
    // Without a context, neither the snack bar nor the reread below happens.
    if (!context)
        return;
    SnackBar::show(context, failureText(whatWasNotDone, e), colors::error);
    rereadIfRowGone(context, e);
}

void showReadFailure(QWidget *context, const QString &whatWasNotRead, const std::exception_ptr &e)
{
    if (!context)
        return;
    const QString because = QStringLiteral(": ") + failureReason(e);
    // Only the tail ": reason" and the colour are compared. Failing to read a header and then a
    // limit for the same reason therefore shows only the first message.
    if (SnackBar *shown = SnackBar::current(context);
        shown && shown->color() == colors::error && shown->message().endsWith(because))
        return;
    showFailure(context, whatWasNotRead, e);
}

void FailureOnce::failed(QWidget *context, const QString &whatWasNotDone, const std::exception_ptr &e)
{
    if (m_told)
        return;
    // Set before showing and cleared only by succeeded(), so every later failure in a row stays
    // silent.
    m_told = true;
    showFailure(context, whatWasNotDone, e);
}

} // namespace qc
