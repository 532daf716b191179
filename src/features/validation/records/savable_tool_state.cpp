/*
 * Gives a tool tab its record flows: the tab's inputs become a report through the hooks, which is
 * stored or rewritten through the validation repository, a saved row is loaded back into the
 * inputs, and records are deleted, started afresh and printed. The state remembers which record
 * the tab shows (its id, author and creation time, and the payload and title as loaded or saved),
 * so differsFromSaved can compare the current inputs against them. Saving and printing each raise
 * a busy flag through BusyScope for their whole run, and a running save turns away loading,
 * deleting and starting afresh. After each await a QPointer check stops a flow whose state was
 * destroyed meanwhile. Messages, the delete question and the PDF build go through a services
 * bundle that tests can replace.
 */
#include "features/validation/records/savable_tool_state.h"

#include "core/pdf/print_service.h"
#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/widgets/failure_notice.h"
#include "core/database/row_gone.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/field_reveal.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_field.h"
#include "core/widgets/widget_pieces.h"
#include "features/auth/session_controller.h"
#include "features/settings/lab_name.h"
#include "features/validation/report/tool_report_pdf.h"
#include "features/validation/records/validation_repository.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include <exception>
#include <memory>

namespace qc {

namespace {

// Set only through setServicesForTesting and not owned here; null means the program's own services
// are used unchanged.
const SavableToolServices *g_testServices = nullptr;

const SavableToolServices &programServices()
{
    // Built once, on the first call; the snack member drops the message when no context widget is
    // given.
    static const SavableToolServices services{
        &ToolReportPdf::build,
        [](QWidget *parent, QString title, QString text) {
            return confirmDialog(parent, std::move(title), std::move(text), QStringLiteral("حذف"), true);
        },
        [](QWidget *context, QString message, std::optional<QColor> color) {
            if (context)
                SnackBar::show(context, message, color);
        },
    };
    return services;
}

// The signed-in user's full name, or none when the session has no user; it is the author of a new
// record and the signer of a print of unsaved input.
std::optional<QString> signedInFullName()
{
    const std::optional<User> &user = AppRegistry::current().get<SessionController>().user();
    if (!user)
        return std::nullopt;
    return user->fullName;
}

// An invalid or NULL column becomes none rather than an empty string, so a record stored without a
// title or author keeps that difference.
std::optional<QString> textOrNone(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> integerOrNone(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

// A title that is empty after trimming becomes none, which the repository stores as NULL.
std::optional<QString> noneWhenBlank(const QString &trimmed)
{
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Clears a busy flag when the flow ends, however it ends, if its state still exists.
class BusyScope {
public:
    // Only raises the flag; the flow emits changed itself afterwards so the cards show the busy
    // state.
    BusyScope(SavableToolState *state, bool &flag) : m_state(state), m_flag(&flag) { flag = true; }
    ~BusyScope()
    {
        // When the state was destroyed while the flow waited, the flag belonged to that object, so
        // it is left alone and nothing is emitted.
        if (m_state) {
            *m_flag = false;
            Q_EMIT m_state->changed();
        }
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    QPointer<SavableToolState> m_state;
    bool *m_flag;
};

// Shows the hint only while the field has focus: while it is empty and unfocused its label
// rests where the hint would be.
class HintWhileFocused : public QObject {
public:
    // Parented to the edit, so the filter is destroyed with it.
    HintWhileFocused(QLineEdit *edit, QString hint) : QObject(edit), m_hint(std::move(hint))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            setFieldHint(static_cast<QLineEdit *>(watched), event->type() == QEvent::FocusIn ? m_hint : QString());
        // Never consumes the event, so the edit still gets its focus change.
        return false;
    }

private:
    QString m_hint;
};

} // namespace

QString SavableToolHooks::titleLabel() const
{
    return SavableToolState::defaultTitleLabel();
}

QString SavableToolHooks::titleHint() const
{
    return SavableToolState::defaultTitleHint();
}

SavableToolState::SavableToolState(SavableToolHooks &hooks, QWidget *tab) : QObject(tab), m_hooks(hooks), m_tab(tab) {}

QString SavableToolState::defaultTitleLabel()
{
    return QStringLiteral("عنوان (نام تست، دستگاه یا روش)");
}

QString SavableToolState::defaultTitleHint()
{
    return QStringLiteral("مثلاً: Glucose — مقایسه‌ی دستگاه A و B");
}

QString SavableToolState::saveNeedsDataText()
{
    return QStringLiteral("برای ذخیره، ابتدا داده‌ی کافی وارد کنید");
}

QString SavableToolState::printNeedsDataText()
{
    return QStringLiteral("برای چاپ، ابتدا داده‌ی کافی وارد کنید");
}

QString SavableToolState::printFailedPrefix()
{
    return QStringLiteral("خطا در ساخت PDF: ");
}

void SavableToolState::setServicesForTesting(const SavableToolServices *services)
{
    g_testServices = services;
}

// Starts from the program's services and takes each member the test bundle fills; a member left
// empty there keeps the program's one. The result is a copy, so a flow keeps the functions it took
// even if the test pointer changes.
SavableToolServices SavableToolState::services() const
{
    SavableToolServices chosen = programServices();
    if (g_testServices) {
        if (g_testServices->buildPdf)
            chosen.buildPdf = g_testServices->buildPdf;
        if (g_testServices->confirm)
            chosen.confirm = g_testServices->confirm;
        if (g_testServices->snack)
            chosen.snack = g_testServices->snack;
    }
    return chosen;
}

TextField *SavableToolState::titleController()
{
    // Created on first use and parented to the tab; until then titleText gives an empty string
    // without creating it.
    if (!m_titleField) {
        m_titleField = new TextField(m_hooks.titleLabel(), QStringLiteral("title"), m_tab);
        m_titleField->setObjectName(QStringLiteral("recordTitleField"));
        new HintWhileFocused(m_titleField->edit(), m_hooks.titleHint());
    }
    return m_titleField;
}

QString SavableToolState::titleText() const
{
    return m_titleField ? m_titleField->text() : QString();
}

void SavableToolState::setTitleText(const QString &text)
{
    titleController()->setText(text);
}

ValidationRepository &SavableToolState::vRepo()
{
    return AppRegistry::current().get<ValidationRepository>();
}

void SavableToolState::toolSnack(const QString &message, std::optional<QColor> color)
{
    // Asks services() on every call, so a replaced snack sees every message.
    services().snack(m_tab, message, color);
}

void SavableToolState::toolFailure(const QString &notDone, const std::exception_ptr &e)
{
    toolSnack(failureText(notDone, e), colors::error);
}

QString SavableToolState::recordsNotReadText()
{
    return QStringLiteral("فهرست سوابق ذخیره\u200cشده خوانده نشد");
}

std::optional<ToolReport> SavableToolState::reportOrRefuse(const QString &needsData)
{
    // A field's message is the reason when one shows: the snack says it, and the field comes into
    // view; "enough data" would send the user looking for a field that is not empty.
    QWidget *field = firstFieldWithMessage(m_tab);
    // The order of reasons: a field showing a message first, then the tab's own reason, and only
    // with neither is a report built.
    QString reason = fieldMessage(field);
    if (!field) {
        reason = m_hooks.refusedReason();
        // refusedField is asked only when the tab gives a reason; with an empty reason any field
        // is ignored.
        field = reason.isEmpty() ? nullptr : m_hooks.refusedField();
    }
    if (!field && reason.isEmpty()) {
        std::optional<ToolReport> report = m_hooks.buildReport();
        if (report)
            return report;
        // Too little data: a note that lines were left out tells which.
        field = firstFieldWithMessage(m_tab, true);
        reason = fieldMessage(field);
    }
    // Without any reason the caller's text is shown, such as saveNeedsDataText for a save.
    toolSnack(reason.isEmpty() ? needsData : reason);
    revealRefusedField(field);
    return std::nullopt;
}

void SavableToolState::clearEditing()
{
    m_editingId.reset();
    m_loadedCreatedBy.reset();
    m_loadedCreatedAt.reset();
    m_loadedPayload.clear();
    m_loadedTitle.clear();
}

bool SavableToolState::differsFromSaved() const
{
    // A tab that shows no saved record never differs.
    if (!m_editingId)
        return false;
    QString now;
    try {
        now = recordJsonText(m_hooks.payload());
    } catch (...) {
        // A payload that cannot be turned into text counts as differing, so a print is then marked
        // as unsaved input rather than signed as the record.
        return true;
    }
    // Compares with the trimmed title, since load and save keep the title trimmed.
    return now != m_loadedPayload || titleText().trimmed() != m_loadedTitle;
}

QCoro::Task<> SavableToolState::saveRecord()
{
    // A second save while one runs is refused with a warning instead of being queued.
    if (m_saving) {
        toolSnack(storeBusyText(), colors::warning);
        co_return;
    }
    const std::optional<ToolReport> report = reportOrRefuse(saveNeedsDataText());
    if (!report)
        co_return;
    // Runs after the check passes but before the payload is read, so whatever it changes in the
    // inputs is stored.
    m_hooks.beforeSave();
    ValidationRepository &repo = vRepo();
    const std::optional<QString> title = noneWhenBlank(titleText().trimmed());
    const QString payload = recordJsonText(m_hooks.payload());
    const QString summary = recordSummaryText(report->headline, report->accepted);
    const std::optional<QString> author = signedInFullName();
    // Everything to be written is captured before the first await, so edits made while the write
    // runs change neither what is stored nor the baseline kept afterwards.
    const std::optional<qint64> editing = m_editingId;
    const QString tool = m_hooks.toolKey();

    QPointer<SavableToolState> self(this);
    BusyScope busy(this, m_saving);
    Q_EMIT changed();
    // The record said to be saved is the one the tab shows.
    auto held = std::make_unique<FieldHold>(m_tab.data());
    // The message differs for an update and an insert; once the write has succeeded it becomes
    // recordsNotReadText, so a failing reload is reported as a failed read, not as a failed save.
    QString notDone = editing ? QStringLiteral("تغییرات ذخیره نشد") : QStringLiteral("نتیجه ذخیره نشد");
    try {
        if (editing) {
            QCoro::Task<> writing = repo.update(*editing, payload, summary, title);
            co_await std::move(writing);
            if (!self)
                co_return;
        } else {
            QCoro::Task<qint64> inserting = repo.save(tool, title, payload, summary, author);
            const qint64 id = co_await std::move(inserting);
            if (!self)
                co_return;
            // After an insert the tab shows the new row. Its creation time is read here,
            // separately from the one the repository stores, so the two may differ slightly.
            m_editingId = id;
            m_loadedCreatedBy = author;
            m_loadedCreatedAt = JalaliUtils::nowMs();
        }
        held.reset();
        // What is stored now is the record the tab shows.
        m_loadedPayload = payload;
        // Saved with no title, the baseline is an empty string, which matches the trimmed
        // comparison in differsFromSaved.
        m_loadedTitle = title.value_or(QString());
        Q_EMIT changed();
        notDone = recordsNotReadText();
        QCoro::Task<> reloading = refreshRecords();
        co_await std::move(reloading);
    } catch (...) {
        // The inputs stay as they were; after a failed insert the tab is still a new entry.
        if (self) {
            toolFailure(notDone);
            // Only an update can find its row gone; forgetGone then turns the tab into a new
            // entry. A failed insert never set m_editingId.
            if (editing && isRowGone(std::current_exception()))
                forgetGone(*editing);
        }
        co_return;
    }
    // The list reload awaited above may outlive the state.
    if (!self)
        co_return;
    toolSnack(editing ? QStringLiteral("تغییرات ذخیره شد") : QStringLiteral("نتیجه ذخیره شد"), colors::success);
}

bool SavableToolState::loadRecord(const sqlite::Row &row)
{
    if (m_saving) {
        toolSnack(storeBusyText(), colors::warning);
        return false;
    }
    // An unreadable payload leaves the inputs, title and id unchanged.
    const std::optional<OrderedJson> payload = readRecordPayload(row.value(QStringLiteral("payload")));
    if (!payload) {
        // The tab keeps what it showed.
        toolSnack(QStringLiteral("سابقه باز نشد: محتوای ذخیره\u200cشده\u200cی آن خوانا نیست"), colors::error);
        return false;
    }
    // Inputs first, then the title and the id, and a single changed at the end.
    m_hooks.applyPayload(*payload);
    setTitleText(textOrNone(row.value(QStringLiteral("title"))).value_or(QString()));
    m_editingId = row.value(QStringLiteral("id")).toLongLong();
    m_loadedCreatedBy = textOrNone(row.value(QStringLiteral("created_by")));
    m_loadedCreatedAt = integerOrNone(row.value(QStringLiteral("created_at")));
    // The record as the tab now holds it: a member the stored payload lacks reads as the tab
    // fills it, and is no change.
    try {
        // The baseline is what the tab gives back after applying, not the stored text, so a member
        // the stored payload lacks but the tab fills is not counted as a change. If that text
        // cannot be made, the baseline is empty and the record then reads as changed.
        m_loadedPayload = recordJsonText(m_hooks.payload());
    } catch (...) {
        m_loadedPayload.clear();
    }
    m_loadedTitle = titleText().trimmed();
    Q_EMIT changed();
    return true;
}

QCoro::Task<> SavableToolState::deleteRecord(sqlite::Row row)
{
    if (m_saving) {
        toolSnack(storeBusyText(), colors::warning);
        co_return;
    }
    ValidationRepository &repo = vRepo();
    // The id and name are taken before the question, from the row held by value.
    const qint64 id = row.value(QStringLiteral("id")).toLongLong();
    QString name = row.value(QStringLiteral("title")).toString().trimmed();
    // A record with a blank title is named by the tool's title in the question and the messages.
    if (name.isEmpty())
        name = m_hooks.toolTitle();
    QPointer<SavableToolState> self(this);
    // Kept for the whole question: the answer may come from a closure that lives here.
    const auto confirm = services().confirm;
    QCoro::Task<std::optional<bool>> asking = confirm(
        m_tab, QStringLiteral("حذف سابقه"), QStringLiteral("سابقه‌ی «") + name + QStringLiteral("» حذف شود؟"));
    const std::optional<bool> answer = co_await std::move(asking);
    // Only an explicit yes goes on; a no or a dismissed dialog (none) stops.
    if (!self || answer != true)
        co_return;
    // Checked again because a save may have started while the question was open.
    if (m_saving) {
        toolSnack(storeBusyText(), colors::warning);
        co_return;
    }
    QString notDone = QStringLiteral("سابقه\u200cی «") + name + QStringLiteral("» حذف نشد");
    try {
        QCoro::Task<> removing = repo.remove(id);
        co_await std::move(removing);
        if (!self)
            co_return;
        // Deleting the record the tab shows keeps the inputs but makes them a new entry.
        if (m_editingId == id) {
            clearEditing();
            Q_EMIT changed();
        }
        notDone = recordsNotReadText();
        QCoro::Task<> reloading = refreshRecords();
        co_await std::move(reloading);
    } catch (...) {
        if (self) {
            toolFailure(notDone);
            // The row was already gone: the failure is still shown, and the tab and list are
            // brought in line with that.
            if (isRowGone(std::current_exception()))
                forgetGone(id);
        }
    }
}

void SavableToolState::forgetGone(qint64 id)
{
    // The record was deleted elsewhere: what the tab shows is kept as a new entry, and the list
    // is read again without the record.
    if (m_editingId == id) {
        clearEditing();
        Q_EMIT changed();
    }
    auto reread = [](QPointer<SavableToolState> self) -> QCoro::Task<> {
        try {
            QCoro::Task<> reloading = self->refreshRecords();
            co_await std::move(reloading);
        } catch (...) {
            if (self)
                self->toolFailure(recordsNotReadText());
        }
    };
    // The reload runs detached on a later turn of the event loop; with this as context it is
    // dropped if the state is destroyed before then.
    QTimer::singleShot(0, this, [this, reread] { startDetached(reread(QPointer<SavableToolState>(this))); });
}

void SavableToolState::newRecord()
{
    if (m_saving) {
        toolSnack(storeBusyText(), colors::warning);
        return;
    }
    // Inputs, then title, then the record identity are cleared, with one changed at the end.
    m_hooks.clearInputs();
    setTitleText(QString());
    clearEditing();
    Q_EMIT changed();
}

QCoro::Task<> SavableToolState::printRecord()
{
    // A second print while one runs is ignored without a message, unlike a second save.
    if (m_printing)
        co_return;
    std::optional<ToolReport> report = reportOrRefuse(printNeedsDataText());
    if (!report)
        co_return;
    // Everything the document shows is taken now: a record loaded while the document is
    // being made does not lend it its author or date. Figures changed since the record was
    // loaded or saved are not the record's: the report says so and is dated and signed as a
    // print of unsaved input, not with the record's date and author.
    AppDatabase &db = AppRegistry::current().database();
    const QString recordTitle = titleText().trimmed();
    report->differsFromSaved = differsFromSaved();
    // Printed as the record only when a record is shown and nothing differs. Example: a loaded
    // record with one value edited gives differsFromSaved true, so the print carries the signed-in
    // user and no creation time.
    const bool asRecord = m_editingId && !report->differsFromSaved;
    const std::optional<QString> createdBy = asRecord ? m_loadedCreatedBy : signedInFullName();
    const std::optional<qint64> createdAt = asRecord ? m_loadedCreatedAt : std::nullopt;
    // A toolKey of "foo" gives the job name "foo_report".
    const QString jobName = m_hooks.toolKey() + QStringLiteral("_report");
    const auto buildPdf = services().buildPdf;

    QPointer<SavableToolState> self(this);
    BusyScope busy(this, m_printing);
    Q_EMIT changed();
    // The failure is kept and reported after the catch, only once the state is known to still
    // exist.
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> reading = loadLabName(db);
        const QString labName = co_await std::move(reading);
        if (!self)
            co_return;
        QCoro::Task<QByteArray> building = buildPdf(*report, createdBy, createdAt, labName, recordTitle);
        const QByteArray pdf = co_await std::move(building);
        if (!self)
            co_return;
        QCoro::Task<> printing = PrintService::current().printPdf(pdf, jobName);
        co_await std::move(printing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        toolSnack(printFailedPrefix() + failureReason(failure), colors::error);
}

QCoro::Task<> SavableToolState::loadAndPrint(sqlite::Row row)
{
    // No print when one is already running, when a save is running or when the payload is
    // unreadable; a running print also leaves the tab unloaded.
    if (m_printing || !loadRecord(row))
        co_return;
    QCoro::Task<> printing = printRecord();
    co_await std::move(printing);
}

void SavableToolState::setRecordsFailurePanel(ReadFailurePanel *panel)
{
    m_recordsFailure = panel;
}

QCoro::Task<> SavableToolState::loadRecords()
{
    QPointer<SavableToolState> self(this);
    try {
        QCoro::Task<> reading = refreshRecords();
        co_await std::move(reading);
    } catch (...) {
        if (!self)
            co_return;
        const std::exception_ptr e = std::current_exception();
        toolFailure(recordsNotReadText(), e);
        if (m_recordsFailure)
            m_recordsFailure->failed(QStringLiteral("records"), recordsNotReadText(), e, [self] {
                if (self)
                    startDetached(self->loadRecords());
            });
    }
}

// Errors are not caught here and reach the caller; on success the panel's failure is cleared and
// the list replaced.
QCoro::Task<> SavableToolState::refreshRecords()
{
    QPointer<SavableToolState> self(this);
    QCoro::Task<sqlite::Rows> reading = vRepo().history(m_hooks.toolKey());
    sqlite::Rows rows = co_await std::move(reading);
    if (!self)
        co_return;
    if (m_recordsFailure)
        m_recordsFailure->succeeded(QStringLiteral("records"));
    m_records = std::move(rows);
    Q_EMIT changed();
}

} // namespace qc
