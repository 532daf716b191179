// Shows a dialog window-modally and waits for it to close without a nested event loop.
#pragma once

#include <QCoroTask>

class QDialog;

namespace qc {

// Opens `dialog` (open(), never exec()) and resumes with its result code once it is finished,
// or with QDialog::Rejected when it is destroyed first (its parent went away). The dialog is
// not deleted.
QCoro::Task<int> openAndWait(QDialog *dialog);

} // namespace qc
