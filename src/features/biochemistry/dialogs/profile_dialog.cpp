/*
 * Builds the manual statistical-profile dialog: three left-to-right number fields for mean, SD and
 * target. check validates them, and save reads them again, turns them into a ManualProfile through
 * manualProfile and passes it to the caller's store callback as the write. showManualProfileDialog
 * opens the dialog, waits for it to close, deletes it and maps the result code.
 */
#include "features/biochemistry/dialogs/profile_dialog.h"

#include "core/utils/numbers.h"
#include "core/widgets/field_block.h"
#include "core/widgets/number_field.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace qc {

ManualProfile manualProfile(double mean, double sd, std::optional<double> target)
{
    ManualProfile p;
    p.mean = mean;
    p.sd = sd;
    // For example, mean 100 and SD 2.5 give a CV of 2.5. A mean of 0 gives 0 and avoids a division
    // by zero. A negative mean gives a negative CV: mean -50 and SD 5 give -10.
    p.cv = mean != 0 ? sd / mean * 100.0 : 0.0;
    // Without a target, the mean is used.
    p.target = target.value_or(mean);
    return p;
}

ManualProfileDialog::ManualProfileDialog(Store store, QWidget *parent)
    : MasterDataDialog(QStringLiteral("تعریف دستی پروفایل آماری"), QStringLiteral("ذخیره"),
                       QStringLiteral("پروفایل آماری ذخیره نشد"), parent), m_store(std::move(store))
{
    // Each block is appended to the body in call order, so the fields appear as mean, SD, target,
    // and Enter in any of them submits.
    auto numberBlock = [this](const QString &label) {
        auto *block = new FieldBlock(label, FieldBlock::Direction::leftToRight, FieldBlock::Echo::plain, this);
        makeNumberField(block->field());
        submitOnEnter(block->field());
        body()->addWidget(block);
        return block;
    };
    m_mean = numberBlock(QStringLiteral("میانگین (Mean) *"));
    m_sd = numberBlock(QStringLiteral("انحراف معیار (SD) *"));
    m_target = numberBlock(QStringLiteral("مقدار هدف (Target)"));
}

bool ManualProfileDialog::check()
{
    const NumberInput mean = checkNumberField(m_mean, false);
    const QString sdMessage = rightToLeft(QStringLiteral("SD باید بزرگ‌تر از صفر باشد"));
    const NumberInput sd = checkNumberField(m_sd, false, sdMessage);
    // SD must be strictly positive, so 0 or -1 is refused with sdMessage.
    const bool sdOk = sd.ok() && sd.value > 0;
    // Set only when SD was read as a number; otherwise checkNumberField's own message stays in
    // place.
    if (sd.ok() && !sdOk)
        m_sd->setError(sdMessage);
    // An empty target is the mean; typed text that is not a carried number is refused.
    const NumberInput target = checkNumberField(m_target, true);
    // Any target status other than these two passes, including Empty.
    return mean.ok() && sdOk && target.status != NumberStatus::NotANumber && target.status != NumberStatus::OutOfRange;
}

QCoro::Task<> ManualProfileDialog::save()
{
    // Because check has passed, mean and SD read as numbers. An empty target does not read ok, so
    // it becomes nullopt and then the mean.
    const NumberInput target = Numbers::read(m_target->text());
    const ManualProfile p = manualProfile(Numbers::read(m_mean->text()).value, Numbers::read(m_sd->text()).value,
                                          target.ok() ? std::optional<double>(target.value) : std::nullopt);
    // The profile is handed over as a value, so store does not need the dialog once it has
    // started.
    return m_store(p);
}

QCoro::Task<std::optional<bool>> showManualProfileDialog(QWidget *parent, ManualProfileDialog::Store store)
{
    QCoro::Task<int> closing = MasterDataDialog::openAndDelete(new ManualProfileDialog(std::move(store), parent));
    const int code = co_await std::move(closing);
    co_return MasterDataDialog::outcome(code);
}

} // namespace qc
