/*
 * Builds the new-analyte dialog on MasterDataDialog from two field blocks: a required name and an
 * optional acceptable CV. The base drives the flow through check() and save(): check() validates
 * both fields, then save() reads the CV text again and asks the repository to create the analyte
 * under the material given at construction. showAnalyteDialog opens one dialog and turns its close
 * code into the three-way outcome.
 */
#include "features/biochemistry/dialogs/analyte_dialog.h"

#include "core/utils/numbers.h"
#include "core/widgets/field_block.h"
#include "core/widgets/number_field.h"
#include "features/biochemistry/dialogs/material_dialogs.h"
#include "features/controls/controls_repository.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace qc {

AnalyteDialog::AnalyteDialog(ControlsRepository &repo, qint64 materialId, QWidget *parent)
    : MasterDataDialog(QStringLiteral("تست جدید"), QStringLiteral("ذخیره"), QStringLiteral("تست ذخیره نشد"), parent), m_repo(repo),
      m_materialId(materialId)
{
    m_name = new FieldBlock(QStringLiteral("نام تست *"), FieldBlock::Direction::page, FieldBlock::Echo::plain, this);
    m_cv = new FieldBlock(rightToLeft(QStringLiteral("CV مجاز (%)")), FieldBlock::Direction::leftToRight, FieldBlock::Echo::plain,
                          this);
    makeNumberField(m_cv->field());
    body()->addWidget(m_name);
    body()->addWidget(m_cv);
    submitOnEnter(m_name->field());
    submitOnEnter(m_cv->field());
}

bool AnalyteDialog::check()
{
    const QString message = checkName(m_name->text());
    m_name->setError(message);
    // An empty CV field leaves the acceptable CV empty; typed text that is not a carried number
    // is refused rather than dropped.
    const NumberInput cv = checkNumberField(m_cv, true);
    // Name and CV are each checked in their own statement before this result, so both fields show
    // their message at once rather than stopping at the first fault.
    return message.isEmpty() && (cv.ok() || cv.status == NumberStatus::Empty);
}

QCoro::Task<> AnalyteDialog::save()
{
    // Unit and TEa stay empty.
    const NumberInput cv = Numbers::read(m_cv->text());
    // check() has already refused unreadable CV text, so anything that is not ok here is the empty
    // field, which becomes no acceptable CV.
    return withoutId(m_repo.createAnalyte(m_materialId, m_name->text().trimmed(),
                                          cv.ok() ? std::optional<double>(cv.value) : std::nullopt));
}

QCoro::Task<std::optional<bool>> showAnalyteDialog(QWidget *parent, ControlsRepository &repo, qint64 materialId)
{
    QCoro::Task<int> closing = MasterDataDialog::openAndDelete(new AnalyteDialog(repo, materialId, parent));
    const int code = co_await std::move(closing);
    co_return MasterDataDialog::outcome(code);
}

} // namespace qc
