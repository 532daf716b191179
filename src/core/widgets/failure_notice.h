// A failed action, told to the user: one short sentence of what was not done and, after it, why,
// in plain words, in the snack bar's error colour. Every action started from a screen that fails
// ends here, so that no failure passes as done.
#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace qc {

// Why it failed, in plain words: for a database error, from SQLite's extended code (the file in
// use by another program, read-only, the disk full, a damaged file; any other code a short
// general sentence, never SQLite's English message alone); for any other error, its own text.
QString failureReason(const std::exception &e);
QString failureReason(const std::exception_ptr &e);
// The reason for one SQLite extended result code.
QString sqliteFailureReason(int extendedCode);

// "<what was not done>: <reason>".
QString failureText(const QString &whatWasNotDone, const std::exception_ptr &e);

// Shows the failure over context's window in the error colour. Without a context (the screen
// has gone) nothing is shown. Call it from a catch block, or hand it the exception caught.
void showFailure(QWidget *context, const QString &whatWasNotDone,
                 const std::exception_ptr &e = std::current_exception());

// For a read that goes with others of the same screen (a name for a header, remembered limits):
// shown as showFailure does, unless a failure for the same reason already shows over context's
// window. One file that cannot be read fails every read of a screen that opens; the first says
// so, and the lesser ones that follow would only replace it with a message of their own.
void showReadFailure(QWidget *context, const QString &whatWasNotRead,
                     const std::exception_ptr &e = std::current_exception());

// For a read repeated by refreshes: says that it failed only the first time in a row, and
// again only after a read has succeeded (a screen that reloads on every change would otherwise
// show the same message on every reload).
class FailureOnce {
public:
    // Shows the failure unless the last read failed too.
    void failed(QWidget *context, const QString &whatWasNotDone,
                const std::exception_ptr &e = std::current_exception());
    // A read succeeded: the next failure is told again.
    void succeeded() { m_told = false; }

private:
    bool m_told = false;
};

} // namespace qc
