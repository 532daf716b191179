// The saved-record behaviour every validation tool tab takes on: its record title, which saved
// record it shows, the tool's saved rows, and the flows that save, load, delete, start afresh
// and print. A tab supplies a few hooks (SavableToolHooks) and places a RecordsSection of this state
// last in its scrolling content.
//
// Loading and starting afresh set the tab's fields from code: a tab hangs reactions to typing
// (such as remembering a limit) on the user's own edits (QLineEdit::textEdited), never on
// every change of the text.
#pragma once

#include "core/database/sqlite.h"
#include "features/validation/records/record_json.h"
#include "features/validation/report/tool_report.h"

#include <QByteArray>
#include <QCoroTask>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qc {

class ReadFailurePanel;
class TextField;
class ValidationRepository;

// What a tool tab tells the saved-record behaviour about itself.
class SavableToolHooks {
public:
    virtual ~SavableToolHooks() = default;

    // Stored in `tool`; also the start of the print job's name.
    virtual QString toolKey() const = 0;
    // The report's title; also names a record without a title in the delete question.
    virtual QString toolTitle() const = 0;
    // False when the tab places the title field among its own fields (as its test name).
    virtual bool showTitleField() const { return true; }
    virtual QString titleLabel() const;
    virtual QString titleHint() const;
    // The report of the current inputs, or none when they are not enough for a result.
    virtual std::optional<ToolReport> buildReport() const = 0;
    // The raw texts of the inputs, keyed as the tool stores them.
    virtual OrderedJson payload() const = 0;
    // Fills the inputs from a stored payload object.
    virtual void applyPayload(const OrderedJson &payload) = 0;
    // Empties the inputs for a new entry (the title is emptied by the saved-record behaviour).
    virtual void clearInputs() = 0;
    // Runs once a save has passed its check, before anything is stored.
    virtual void beforeSave() {}
    // Why the inputs may give no report to save or print, when the tab shows the reason elsewhere
    // than under a field (empty: no such reason). A field whose message refuses (see
    // showFieldMessage) refuses without it.
    virtual QString refusedReason() const { return QString(); }
    // The field to bring into view with refusedReason(), or none.
    virtual QWidget *refusedField() const { return nullptr; }
    // Why the result of a stored payload is not valid, for a tool that can hold a result so; none
    // otherwise. The records list shows a saved result by it, whatever the stored verdict says.
    virtual std::optional<QString> notValidReason(const OrderedJson &payload) const
    {
        (void)payload;
        return std::nullopt;
    }
};

// The services the flows call, which tests replace.
struct SavableToolServices {
    // The PDF of a report (ToolReportPdf::build by default).
    std::function<QCoro::Task<QByteArray>(ToolReport report, std::optional<QString> createdBy,
                                          std::optional<qint64> createdAt, QString labName, QString recordTitle)>
        buildPdf;
    // The delete question: true for yes, false or none otherwise (confirmDialog by default).
    std::function<QCoro::Task<std::optional<bool>>(QWidget *parent, QString title, QString text)> confirm;
    // A snack-bar message; no colour is the default colour (SnackBar by default).
    std::function<void(QWidget *context, QString message, std::optional<QColor> color)> snack;
};

class SavableToolState : public QObject {
    Q_OBJECT
public:
    // Owned by tab (its QObject parent); hooks is usually the tab itself.
    SavableToolState(SavableToolHooks &hooks, QWidget *tab);

    // ---- the fields
    // The record title's field. With showTitleField() the save card shows it; otherwise the
    // tab places it among its own fields.
    TextField *titleController();
    QString titleText() const;
    void setTitleText(const QString &text);
    std::optional<qint64> editingId() const { return m_editingId; }
    std::optional<QString> loadedCreatedBy() const { return m_loadedCreatedBy; }
    std::optional<qint64> loadedCreatedAt() const { return m_loadedCreatedAt; }
    // True while the tab shows a saved record whose inputs or title now differ from what is stored.
    bool differsFromSaved() const;
    // The tool's rows as history() returned them, newest first.
    const sqlite::Rows &records() const { return m_records; }
    bool printing() const { return m_printing; }
    // True while a save runs; the tab's fields are held, and saving, loading, deleting and
    // starting afresh are not taken and say so.
    bool saving() const { return m_saving; }

    SavableToolHooks &hooks() const { return m_hooks; }
    QWidget *tab() const { return m_tab; }

    // ---- the flows
    // A failing database step ends a flow with its error and shows nothing; the cards' buttons
    // start the flows detached, which drops it.
    QCoro::Task<> saveRecord();
    // Shows the row's record in the tab; false (and nothing changed) when its payload is not
    // an object or a save is running.
    bool loadRecord(const sqlite::Row &row);
    QCoro::Task<> deleteRecord(sqlite::Row row);
    void newRecord();
    QCoro::Task<> printRecord();
    // The print button of a row: prints only when the row really loaded.
    QCoro::Task<> loadAndPrint(sqlite::Row row);
    // Reads the tool's saved records again (fails as the read does).
    QCoro::Task<> refreshRecords();
    // The same, as the tab's own reading when it opens: a failure is told, and stays in the
    // panel set with setRecordsFailurePanel (where the list would be) until a reading succeeds.
    QCoro::Task<> loadRecords();
    void setRecordsFailurePanel(ReadFailurePanel *panel);
    void toolSnack(const QString &message, std::optional<QColor> color = std::nullopt);
    static ValidationRepository &vRepo();

    // The texts a tab reuses.
    static QString defaultTitleLabel();
    static QString defaultTitleHint();
    static QString saveNeedsDataText();
    static QString printNeedsDataText();
    static QString printFailedPrefix();
    static QString recordsNotReadText();

    // Replaces the services for tests (a member left empty keeps the program's own); nullptr
    // returns to the program's own.
    static void setServicesForTesting(const SavableToolServices *services);

Q_SIGNALS:
    // Something the cards show has changed.
    void changed();

private:
    SavableToolServices services() const;
    void clearEditing();
    // After a write found the record of this id gone.
    void forgetGone(qint64 id);
    // The report to save or print, or none after saying why there is none: a field whose message
    // refuses, the tab's own reason, or (with no report) too little data; the field at fault comes
    // into view. No report is made while an input refuses, whatever the tab would build.
    std::optional<ToolReport> reportOrRefuse(const QString &needsData);
    // A failed action in the error colour: what was not done, and why.
    void toolFailure(const QString &notDone, const std::exception_ptr &e = std::current_exception());

    SavableToolHooks &m_hooks;
    QPointer<QWidget> m_tab;
    QPointer<TextField> m_titleField;
    std::optional<qint64> m_editingId;
    std::optional<QString> m_loadedCreatedBy;
    std::optional<qint64> m_loadedCreatedAt;
    // What the shown record holds, as the tab gave it when it loaded or saved it.
    QString m_loadedPayload;
    QString m_loadedTitle;
    sqlite::Rows m_records;
    QPointer<ReadFailurePanel> m_recordsFailure;
    bool m_printing = false;
    bool m_saving = false;
};

} // namespace qc
