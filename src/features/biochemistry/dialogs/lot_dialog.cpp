/*
 * Builds the new-lot dialog on MasterDataDialog from a required lot number, a start date and a
 * note. The start date begins as the moment the dialog opened. check() demands a lot number that
 * is not blank. save() creates the lot through the repository and writes its id into a shared
 * slot. showLotDialog takes its own handle to that slot before the dialog is opened and deleted,
 * so the id can still be read once the dialog is gone, and it returns the id only on an accepted
 * close.
 */
#include "features/biochemistry/dialogs/lot_dialog.h"

#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/widgets/date_picker_field.h"
#include "core/widgets/field_block.h"
#include "core/widgets/wrapping_label.h"
#include "features/controls/controls_repository.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qc {

namespace {

// Takes its arguments by value and the repository by pointer, so it reads none of the dialog's
// members after save() has returned.
QCoro::Task<> storeLot(ControlsRepository *repo, qint64 materialId, QString lotNumber, qint64 startMs,
                       std::shared_ptr<std::optional<qint64>> createdId)
{
    QCoro::Task<qint64> creating = repo->createLot(materialId, lotNumber, startMs);
    // If the creation fails by throwing, the next line is never reached and the slot stays empty.
    const qint64 id = co_await std::move(creating);
    *createdId = id;
}

} // namespace

LotDialog::LotDialog(ControlsRepository &repo, const ControlMaterial &material, QWidget *parent)
    : MasterDataDialog(QStringLiteral("لات نامبر جدید"), QStringLiteral("ساخت لات"), QStringLiteral("لات ساخته نشد"), parent), m_repo(repo),
      m_materialId(material.id), m_startMs(JalaliUtils::nowMs())
{
    // Laid out by the rule for typed text, as the lot is shown everywhere: a code without a Persian
    // letter ("L-4471") from the left, one with a Persian letter from the right.
    m_lotNumber = new FieldBlock(QStringLiteral("شماره لات (Lot Number) *"), FieldBlock::Direction::page,
                                 FieldBlock::Echo::plain, this);
    body()->addWidget(m_lotNumber);
    submitOnEnter(m_lotNumber->field());

    // The field shows what it is given: a picked date (its local midnight) comes back here.
    m_startDate = new DatePickerField(QStringLiteral("تاریخ شروع استفاده"), m_startMs,
                                      [this](qint64 picked) { setStartMs(picked); }, this);
    body()->addWidget(m_startDate);

    auto *note = new WrappingLabel(QStringLiteral("هر لات مستقل ثبت می‌شود؛ لات‌های هم‌نام ادغام نمی‌شوند."), this);
    note->setObjectName(QStringLiteral("smallNote"));
    setTextStyle(note, TextStyle::bodySmall);
    body()->addWidget(note);
}

void LotDialog::setStartMs(qint64 ms)
{
    m_startMs = ms;
    m_startDate->setValue(ms);
}

bool LotDialog::check()
{
    const bool ok = !m_lotNumber->text().trimmed().isEmpty();
    m_lotNumber->setError(ok ? QString() : QStringLiteral("شماره لات را وارد کنید"));
    return ok;
}

QCoro::Task<> LotDialog::save()
{
    // The number is trimmed both when checked and when stored, so surrounding spaces never reach
    // the repository.
    return storeLot(&m_repo, m_materialId, m_lotNumber->text().trimmed(), m_startMs, m_createdId);
}

QCoro::Task<std::optional<qint64>> showLotDialog(QWidget *parent, ControlsRepository &repo, ControlMaterial material)
{
    auto *dialog = new LotDialog(repo, material, parent);
    const std::shared_ptr<std::optional<qint64>> createdId = dialog->createdId();
    QCoro::Task<int> closing = MasterDataDialog::openAndDelete(dialog);
    const int code = co_await std::move(closing);
    // A cancelled or dismissed close gives none, whatever the slot holds.
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return *createdId;
}

} // namespace qc
