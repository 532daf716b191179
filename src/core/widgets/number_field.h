// A number typed into a form field, read by the program's one rule (Numbers::read) with the
// field's message: every form refuses an unreadable or out-of-range number the same way.
#pragma once

#include "core/utils/numbers.h"

#include <QString>

namespace qc {

class TextField;

// The message a field shows for what it holds (text, read as input): none for a carried number
// (and for an empty field when emptyAllowed), the out-of-range message quoting the text for a
// number beyond the rule, else notANumber (also for an empty field that must hold a number).
QString numberFieldMessage(const QString &text, const NumberInput &input, bool emptyAllowed, const QString &notANumber);

// Reads the field, shows numberFieldMessage under it (or clears it) and gives what was read.
NumberInput checkNumberField(TextField *field, bool emptyAllowed,
                             const QString &notANumber = QStringLiteral("عدد معتبر وارد کنید"));

} // namespace qc
