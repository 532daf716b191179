/*
 * Builds four form dialogs on FormDialog: the edit of a value, a corrective action, the edit of a
 * lot and the edit of an analyte. Each fills the dialog's body with fields and hands over through
 * the shared askForm coroutine. Each dialog reads its values in a collect lambda. When a save
 * function is given, the form calls save with those values while it stays open, and the coroutine
 * returns the same values only when the form closed accepted. State that must outlive the builder
 * function, such as the corrective-action ticks or the lot edit, sits in shared pointers that the
 * lambdas capture.
 */
#include "features/biochemistry/dialogs/biochem_dialogs.h"

#include "core/utils/text.h"
#include "core/widgets/combo_box.h"
#include "core/constants/qc_verdict.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/numbers.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/date_picker_field.h"
#include "core/widgets/dialog_wait.h"
#include "core/widgets/field_block.h"
#include "core/widgets/field_reveal.h"
#include "core/widgets/number_field.h"
#include "core/widgets/form_dialog.h"
#include "core/widgets/icons.h"
#include "features/biochemistry/panel/corrective_action_fields.h"
#include "features/biochemistry/panel/result_entry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qc {

namespace {

// Opens the form; once it closes, collect() reads its fields before the form goes. The values count
// only when the form was accepted. With a save, the form writes what collect() read while it stays
// open, and closes accepted only once that is stored.
template <typename T, typename Collect>
QCoro::Task<std::optional<T>> askForm(QPointer<FormDialog> dialog, std::function<bool()> check, Collect collect,
                                      std::function<QCoro::Task<>(T)> save = {}, QString notDone = {})
{
    // With save, the form's save step calls collect() and passes its value on, so the stored value
    // is read the same way as the returned one; without save, openForm gets only the check.
    QCoro::Task<int> wait = save ? openForm(dialog, std::move(check), [collect, save] { return save(collect()); },
                                            std::move(notDone))
                                 : openForm(dialog, std::move(check));
    const int code = co_await std::move(wait);
    // The dialog may be destroyed while it is awaited; the QPointer is then null, no field can be
    // read, and the result is none.
    if (!dialog)
        co_return std::nullopt;
    // The fields are read before deleteLater, while they still exist; deleteLater removes the
    // dialog only once control returns to the event loop.
    T value = collect();
    dialog->deleteLater();
    // Any other close code, such as a cancel, gives none even though the values were read.
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return value;
}

} // namespace

QCoro::Task<std::optional<double>> editValueDialog(QWidget *parent, QString value,
                                                   std::function<QCoro::Task<>(double)> save, QString notDone)
{
    QPointer<FormDialog> dialog = new FormDialog(QStringLiteral("ویرایش داده"), 360, QStringLiteral("ذخیره"), parent);
    dialog->setObjectName(QStringLiteral("editValueDialog"));
    auto *field = new FieldBlock(QStringLiteral("مقدار"), FieldBlock::Direction::leftToRight, FieldBlock::Echo::plain, dialog);
    field->setObjectName(QStringLiteral("valueField"));
    field->field()->setText(value);
    field->field()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    dialog->body()->addWidget(field);
    // Return in the value field clicks the action button, so Enter goes through the same check as
    // a click.
    QObject::connect(field->field(), &QLineEdit::returnPressed, dialog->actionButton(), &QPushButton::click);
    field->field()->setFocus();
    // While this returns false the form stays open, and the refused field is revealed.
    const auto check = [field] {
        if (checkNumberField(field, false).ok())
            return true;
        revealRefusedField(field);
        return false;
    };
    return askForm<double>(
        dialog, check, [field] { return Numbers::read(field->text()).value; }, std::move(save), std::move(notDone));
}

QCoro::Task<std::optional<QString>> correctiveActionDialog(QWidget *parent, EvaluatedPoint point,
                                                           QStringList suggestions, QString current,
                                                           std::function<QCoro::Task<>(QString)> save,
                                                           QString notDone)
{
    const QString title = QStringLiteral("اقدام اصلاحی — داده\u200cی ") + numberSpan(Numbers::format(point.entry.value));
    QPointer<FormDialog> dialog = new FormDialog(title, 480, QStringLiteral("ذخیره"), parent);
    dialog->setObjectName(QStringLiteral("correctiveActionDialog"));
    // The ticks and the text live as long as the dialog.
    auto ticked = std::make_shared<QSet<QString>>();
    auto text = std::make_shared<QString>(current);
    auto *info = new QLabel(joinedParts({JalaliUtils::formatDateTime(point.entry.enteredAt),
                                         QcVerdictX::shownLabelWithRules(point.result.verdict, point.result.decisiveRules())}),
                            dialog);
    info->setTextFormat(Qt::PlainText);
    setTextStyle(info, TextStyle::bodySmall);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    // Transparent as every scrolled content: it stands on the sheet, not on a panel of the page's colour.
    content->setObjectName(QStringLiteral("scrollContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(info);
    // The change function given here runs each change at once.
    col->addWidget(correctiveActionFields(ticked.get(), text.get(), suggestions,
                                          [](const std::function<void()> &change) { change(); }, content));
    col->addStretch(1);
    scroll->setWidget(content);
    // The content's height plus 8 sets the minimum, capped at 420: content of 300 gives 308, while
    // content of 600 gives 420 and scrolls.
    scroll->setMinimumHeight(std::min(420, content->sizeHint().height() + 8));
    dialog->body()->addWidget(scroll);
    // The ticks and the text stay with the dialog, so a failed write leaves them for another try.
    return askForm<QString>(
        dialog, [] { return true; },
        [ticked, text, suggestions] { return composeAction(tickedInOrder(suggestions, *ticked), *text); },
        std::move(save), std::move(notDone));
}

QCoro::Task<std::optional<LotEdit>> editLotDialog(QWidget *parent, ControlLot lot, bool admin,
                                                  std::function<QCoro::Task<>(LotEdit)> save, QString notDone)
{
    QPointer<FormDialog> dialog = new FormDialog(QStringLiteral("ویرایش لات"), 360, QStringLiteral("ذخیره"), parent);
    dialog->setObjectName(QStringLiteral("editLotDialog"));
    auto edit = std::make_shared<LotEdit>();
    edit->lotNumber = lot.lotNumber;
    // The start date falls back from the lot's own start date to its creation time and then to
    // now, so the picker always has a date to show.
    edit->startDate = lot.startDate ? *lot.startDate : (lot.createdAt ? *lot.createdAt : JalaliUtils::nowMs());
    edit->status = lot.status;

    // By the rule for typed text, as in the new-lot dialog.
    auto *number = new FieldBlock(QStringLiteral("شماره لات"), FieldBlock::Direction::page, FieldBlock::Echo::plain, dialog);
    number->setObjectName(QStringLiteral("lotNumberField"));
    number->field()->setText(lot.lotNumber);
    dialog->body()->addWidget(number);

    // A picked day replaces the shown date.
    auto field = std::make_shared<QPointer<DatePickerField>>();
    auto *date = new DatePickerField(
        QStringLiteral("تاریخ شروع استفاده"), *edit->startDate,
        [edit, field](qint64 ms) {
            edit->startDate = ms;
            if (*field)
                (*field)->setValue(ms);
        },
        dialog);
    *field = date;
    date->setObjectName(QStringLiteral("startDateField"));
    dialog->body()->addWidget(date);

    auto *stateLabel = new QLabel(QStringLiteral("وضعیت"), dialog);
    setTextStyle(stateLabel, TextStyle::labelMedium);
    dialog->body()->addWidget(stateLabel);
    auto *state = new ComboBox(dialog);
    state->setObjectName(QStringLiteral("statusField"));
    // The states are added in this fixed order. Each item carries its status as int data, which
    // findData and the change handler map back.
    for (LotStatus s : {LotStatus::building, LotStatus::active, LotStatus::archived, LotStatus::expired})
        state->addItem(LotStatusX::label(s), int(s));
    // A status outside the four makes findData return -1, and the combo then shows no item.
    state->setCurrentIndex(state->findData(int(lot.status)));
    // The connection is made after the initial selection, so setting that selection does not touch
    // edit, whose status already came from lot.status.
    QObject::connect(state, &QComboBox::currentIndexChanged, dialog,
                     [edit, state](int) { edit->status = LotStatus(state->currentData().toInt()); });
    dialog->body()->addWidget(state);
    // For a non-admin the combo of an archived lot is disabled, so edit->status stays archived.
    if (lot.status == LotStatus::archived && !admin) {
        state->setEnabled(false);
        auto *note = new QLabel(QStringLiteral("خروج از آرشیو فقط توسط مدیر سیستم امکان\u200cپذیر است"), dialog);
        note->setObjectName(QStringLiteral("adminOnlyNote"));
        setTextStyle(note, TextStyle::bodySmall);
        dialog->body()->addWidget(note);
    }
    return askForm<LotEdit>(
        dialog, [] { return true; },
        [edit, number] {
            // Unlike the date and the state, the lot number is read only at collect time, and
            // untrimmed.
            edit->lotNumber = number->field()->text();
            return *edit;
        },
        std::move(save), std::move(notDone));
}

QCoro::Task<std::optional<AnalyteEdit>> editAnalyteDialog(QWidget *parent, Analyte analyte,
                                                          std::function<QCoro::Task<>(AnalyteEdit)> save,
                                                          QString notDone)
{
    QPointer<FormDialog> dialog = new FormDialog(QStringLiteral("ویرایش تست"), 360, QStringLiteral("ذخیره"), parent);
    dialog->setObjectName(QStringLiteral("editAnalyteDialog"));
    auto *name = new FieldBlock(QStringLiteral("نام تست"), FieldBlock::Direction::page, FieldBlock::Echo::plain, dialog);
    name->setObjectName(QStringLiteral("nameField"));
    name->field()->setText(analyte.name);
    dialog->body()->addWidget(name);
    auto *cv = new FieldBlock(QStringLiteral("CV مجاز (%)"), FieldBlock::Direction::leftToRight, FieldBlock::Echo::plain,
                              dialog);
    cv->setObjectName(QStringLiteral("cvField"));
    cv->field()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A missing acceptable CV leaves the field empty, which the check accepts and collect turns
    // back into none.
    if (analyte.acceptableCv)
        cv->field()->setText(Numbers::format(*analyte.acceptableCv));
    dialog->body()->addWidget(cv);
    const auto check = [cv] {
        // Empty text passes, as does any readable number; other text keeps the form open and
        // reveals the field.
        const NumberInput in = checkNumberField(cv, true);
        if (in.ok() || in.status == NumberStatus::Empty)
            return true;
        revealRefusedField(cv);
        return false;
    };
    return askForm<AnalyteEdit>(
        dialog, check,
        [name, cv] {
            const NumberInput in = Numbers::read(cv->field()->text());
            // The name is passed as typed, without trimming.
            return AnalyteEdit{name->field()->text(), in.ok() ? std::optional<double>(in.value) : std::nullopt};
        },
        std::move(save), std::move(notDone));
}

} // namespace qc
