// The dialog that closes one open violation: probable cause and action taken (both required,
// checked on submit, messages under the fields) and an optional verifier. The write runs
// from the dialog, holding the violation's lot and analyte; while it runs the buttons are
// disabled and the dialog cannot be dismissed.
#pragma once

#include "core/widgets/form_dialog.h"
#include "core/database/sqlite.h"

#include <QCoroTask>

#include <functional>

class QLabel;

namespace qc {

class FieldBlock;
class TextArea;

class ResolveDialog : public FormDialog {
    Q_OBJECT
public:
    // Result codes besides Accepted (recorded) and Rejected (dismissed).
    static constexpr int kCancelled = 2;
    static constexpr int kGone = 3; // the violation was no longer open: nothing stored

    // What the write gets: the trimmed cause and action and the verifier ("" when blank); it
    // answers whether the violation was still open and is now closed.
    // "اقدام اصلاحی — قانون 2:2s"
    static QString dialogTitle(const sqlite::Row &row);
    // "<material> - <analyte> | لات <lot> | مقدار <value>"
    static QString dialogContext(const sqlite::Row &row);

    using Store = std::function<QCoro::Task<bool>(QString cause, QString action, QString verifiedBy)>;

    ResolveDialog(const sqlite::Row &row, Store store, QWidget *parent);

    TextArea *causeField() const { return m_cause; }
    TextArea *actionField() const { return m_action; }
    FieldBlock *verifierField() const { return m_verifier; }
    QString causeError() const;
    QString actionError() const;
    // Closes as kGone in place of accepted when the write found the violation no longer open.
    void done(int code) override;

private:
    QCoro::Task<> submit();
    bool check();

    Store m_store;
    TextArea *m_cause = nullptr;
    TextArea *m_action = nullptr;
    QLabel *m_causeError = nullptr;
    QLabel *m_actionError = nullptr;
    FieldBlock *m_verifier = nullptr;
    bool m_gone = false;
};

} // namespace qc
