/*
 * Turns the status of a read number into the message a field shows, and applies it in one step:
 * checkNumberField reads the text once and sets or clears the field's error before handing back
 * the same input.
 */
#include "core/widgets/number_field.h"

#include "core/widgets/text_field.h"

namespace qc {

QString numberFieldMessage(const QString &text, const NumberInput &input, bool emptyAllowed, const QString &notANumber)
{
    switch (input.status) {
    case NumberStatus::Ok:
        return {};
    case NumberStatus::Empty:
        return emptyAllowed ? QString() : notANumber;
    case NumberStatus::OutOfRange:
        return Numbers::outOfRangeMessage(text);
    case NumberStatus::NotANumber:
        // Falls through to the return below, which also covers any status the switch does not
        // list.
        break;
    }
    return notANumber;
}

NumberInput checkNumberField(TextField *field, bool emptyAllowed, const QString &notANumber)
{
    const NumberInput input = Numbers::read(field->text());
    field->setError(numberFieldMessage(field->text(), input, emptyAllowed, notANumber));
    return input;
}

} // namespace qc
