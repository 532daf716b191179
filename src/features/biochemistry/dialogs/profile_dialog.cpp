#include "features/biochemistry/dialogs/profile_dialog.h"

#include "core/utils/numbers.h"
#include "core/widgets/field_block.h"
#include "features/controls/controls_repository.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace qc {

ManualProfile manualProfile(double mean, double sd, std::optional<double> target)
{
    ManualProfile p;
    p.mean = mean;
    p.sd = sd;
    p.cv = mean != 0 ? sd / mean * 100.0 : 0.0;
    p.target = target.value_or(mean);
    return p;
}

ManualProfileDialog::ManualProfileDialog(ControlsRepository &repo, qint64 analyteId, qint64 lotId, QWidget *parent)
    : MasterDataDialog(QStringLiteral("تعریف دستی پروفایل آماری"), QStringLiteral("ذخیره"), parent), m_repo(repo),
      m_analyteId(analyteId), m_lotId(lotId)
{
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
    const std::optional<double> mean = Numbers::parse(m_mean->text());
    const std::optional<double> sd = Numbers::parse(m_sd->text());
    m_mean->setError(mean ? QString() : QStringLiteral("عدد معتبر وارد کنید"));
    const bool sdOk = sd && *sd > 0;
    m_sd->setError(sdOk ? QString() : rightToLeft(QStringLiteral("SD باید بزرگ‌تر از صفر باشد")));
    return mean && sdOk;
}

QCoro::Task<> ManualProfileDialog::save()
{
    const ManualProfile p = manualProfile(*Numbers::parse(m_mean->text()), *Numbers::parse(m_sd->text()),
                                          Numbers::parse(m_target->text()));
    return m_repo.upsertProfile(m_lotId, m_analyteId, p.mean, p.sd, p.cv, p.target, true, 0);
}

QCoro::Task<std::optional<bool>> showManualProfileDialog(QWidget *parent, ControlsRepository &repo, qint64 analyteId,
                                                         qint64 lotId)
{
    QCoro::Task<int> closing = MasterDataDialog::openAndDelete(new ManualProfileDialog(repo, analyteId, lotId, parent));
    const int code = co_await std::move(closing);
    co_return MasterDataDialog::outcome(code);
}

} // namespace qc
