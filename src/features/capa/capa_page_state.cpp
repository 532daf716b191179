/*
 * Reads the open violations and the corrective-action history from the controls repository and
 * turns their rows into right-to-left titles and details. load fills open and actions, clears
 * loading and emits changed. resolve shows the resolve dialog, whose write runs while the
 * evaluation gate holds the violation's lot and analyte, and reads both lists again after an
 * accept or when the violation was already closed.
 */
#include "features/capa/capa_page_state.h"

#include "core/widgets/failure_notice.h"
#include "core/constants/westgard_rules.h"
#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/dialog_wait.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/widget_pieces.h"
#include "features/biochemistry/evaluation_gate.h"
#include "features/capa/resolve_dialog.h"

namespace qc {

namespace {

QString text(const sqlite::Row &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

QString orDash(const QString &s)
{
    // Lets a history row whose material or analyte name is empty still show a readable title.
    return s.isEmpty() ? QStringLiteral("-") : s;
}

// Holds the lot and analyte of the violation while it is closed, so that no evaluation of the
// pair deletes and re-adds its open violations in the middle.
QCoro::Task<bool> resolveHolding(ControlsRepository *repo, qint64 lotId, qint64 analyteId, qint64 violationId,
                                 QString cause, QString action, QString verifiedBy)
{
    // The lease stays alive in this frame until the write has been awaited, so the gate is held
    // across the whole write.
    QCoro::Task<EvaluationGate::Lease> waiting = EvaluationGate::shared().acquire(lotId, analyteId);
    EvaluationGate::Lease lease = co_await std::move(waiting);
    QCoro::Task<bool> writing = repo->resolveViolation(violationId, cause, action, verifiedBy);
    const bool closed = co_await std::move(writing);
    co_return closed;
}

} // namespace

CapaPageState::CapaPageState(QObject *parent) : QObject(parent) {}

ControlsRepository &CapaPageState::repo()
{
    // Fetched from the registry on first use and kept for later calls.
    if (!m_repo)
        m_repo = &AppRegistry::current().get<ControlsRepository>();
    return *m_repo;
}

QCoro::Task<> CapaPageState::load()
{
    // If the state is destroyed while a read is awaited, the results are dropped without touching
    // any member.
    QPointer<CapaPageState> self(this);
    ControlsRepository &r = repo();
    // The two reads run one after the other; a throwing read leaves the lists and loading as they
    // were and passes the error to the caller.
    QCoro::Task<sqlite::Rows> openRead = r.unresolvedViolations();
    sqlite::Rows openRows = co_await std::move(openRead);
    QCoro::Task<sqlite::Rows> actionsRead = r.correctiveActions();
    sqlite::Rows actionRows = co_await std::move(actionsRead);
    if (!self)
        co_return;
    open = std::move(openRows);
    actions = std::move(actionRows);
    loading = false;
    emit changed();
}

QCoro::Task<> CapaPageState::resolve(sqlite::Row row)
{
    QPointer<CapaPageState> self(this);
    ControlsRepository *r = &repo();
    const qint64 violationId = row.value(QStringLiteral("id")).toLongLong();
    const qint64 lotId = row.value(QStringLiteral("lot_id")).toLongLong();
    const qint64 analyteId = row.value(QStringLiteral("analyte_id")).toLongLong();
    // The dialog gets a closure, so the gated write runs only when the dialog calls it; the
    // closure holds the repository pointer and the three ids by value.
    QPointer<ResolveDialog> dialog = new ResolveDialog(
        row,
        [r, lotId, analyteId, violationId](QString cause, QString action, QString verifiedBy) {
            return resolveHolding(r, lotId, analyteId, violationId, cause, action, verifiedBy);
        },
        view);
    QCoro::Task<int> closing = openAndWait(dialog);
    const int code = co_await std::move(closing);
    // The dialog may be deleted during the wait, so the QPointer is checked before deleteLater.
    if (dialog)
        dialog->deleteLater();
    if (!self)
        co_return;
    // kGone means the violation was no longer open; the user is told, and the lists are read again
    // just as after an accept. Any other code, such as a cancel, changes nothing.
    if (code == ResolveDialog::kGone && view)
        SnackBar::show(view, goneNotice(), colors::info);
    if (code == QDialog::Accepted || code == ResolveDialog::kGone) {
        // Awaited, so that whoever waits for the resolve (the place kept on the screen) sees
        // the list read again.
        try {
            QCoro::Task<> reading = load();
            co_await std::move(reading);
        } catch (...) {
            if (self)
                showFailure(view, notReadText());
        }
    }
}

QString CapaPageState::notReadText()
{
    return QStringLiteral("فهرست نقض\u200cهای باز خوانده نشد");
}

QString CapaPageState::violationDetail(const sqlite::Row &row)
{
    return rtlLine(joinedParts({QStringLiteral("قانون ") + ltrSpan(westgardRuleLabel(text(row, "rule"))),
                                userSentence(text(row, "probable_error")),
                                QStringLiteral("لات ") + nameSpan(text(row, "lot_number")),
                                ltrSpan(JalaliUtils::formatDate(row.value(QStringLiteral("entered_at")).toLongLong()))},
                               kBarSeparator));
}

QString CapaPageState::actionTitle(const sqlite::Row &row)
{
    QString out = nameSpan(orDash(text(row, "material_name"))) + QStringLiteral(" - ") +
                  nameSpan(orDash(text(row, "analyte_name")));
    const QString rule = text(row, "rule");
    if (!rule.isEmpty())
        out = joinedParts({out, QStringLiteral("قانون ") + ltrSpan(westgardRuleLabel(rule))}, kBarSeparator);
    return rtlLine(out);
}

QString CapaPageState::actionDetail(const sqlite::Row &row)
{
    // Cause and action are sentences the user typed, often Persian that starts with a Latin word.
    QString out = QStringLiteral("علت: ") + userSentence(text(row, "cause")) + QStringLiteral(" — اقدام: ") +
                  userSentence(text(row, "action"));
    const QString verifier = text(row, "verified_by");
    if (!verifier.isEmpty())
        out += QStringLiteral(" — تأیید: ") + nameSpan(verifier);
    return rtlLine(out);
}

QString CapaPageState::goneNotice()
{
    return QStringLiteral("این نقض دیگر باز نیست؛ فهرست به\u200cروز شد");
}

} // namespace qc
