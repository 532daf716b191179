/*
 * Builds the two control-material dialogs on MasterDataDialog, together with the parsing of the
 * analytes text. Both dialogs lay out the same name, company and level block through
 * addMaterialFields. MaterialDialog adds a multi-line analytes area. Its text is parsed in check
 * to produce an error message, and parsed again in save to build the NewAnalyte list that is
 * written with the material. EditMaterialDialog checks only the name and updates the existing
 * material by its id. The show functions create a dialog, await openAndDelete and map the result
 * code through outcome.
 */
#include "features/biochemistry/dialogs/material_dialogs.h"

#include "core/widgets/combo_box.h"
#include "core/widgets/field_reveal.h"
#include "core/theme/app_theme.h"
#include "core/utils/numbers.h"
#include "core/widgets/field_block.h"
#include "features/controls/controls_repository.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include "core/widgets/text_area.h"
#include "core/widgets/wrapping_label.h"

#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace qc {

namespace {

// The level preselected for a new material, and for an edited material that has no level.
const QString kDefaultLevel = QStringLiteral("Normal");

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("fieldLabel"));
    setTextStyle(label, TextStyle::labelMedium);
    return label;
}

QLabel *errorLine(QWidget *parent)
{
    auto *label = new WrappingLabel(parent);
    label->setObjectName(QStringLiteral("fieldError"));
    label->setTextFormat(Qt::PlainText);
    // Uses the theme's error colour, so the message matches the other error lines.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colors::error.name()));
    label->hide();
    return label;
}

void setErrorLine(QLabel *label, const QString &message)
{
    label->setText(message);
    // An empty message hides the label, so a cleared error takes no space in the layout.
    label->setVisible(!message.isEmpty());
}

// The name, company and level fields that both material dialogs have.
struct MaterialFields {
    FieldBlock *name;
    FieldBlock *company;
    QComboBox *level;
};

MaterialFields addMaterialFields(MasterDataDialog *dialog, const QStringList &levels, const QString &level)
{
    MaterialFields f;
    f.name = new FieldBlock(QStringLiteral("نام سرم کنترل *"), FieldBlock::Direction::page, FieldBlock::Echo::plain,
                            dialog);
    f.company = new FieldBlock(QStringLiteral("شرکت سازنده"), FieldBlock::Direction::page, FieldBlock::Echo::plain,
                               dialog);
    f.level = new ComboBox(dialog);
    f.level->setObjectName(QStringLiteral("levelField"));
    f.level->addItems(levels);
    // indexOf gives -1 for a level that is not in the list, and max clamps that to 0, the first
    // entry. For example, "Normal" in materialLevels gives 1, and an unknown level gives 0
    // ("High").
    f.level->setCurrentIndex(std::max<qsizetype>(0, levels.indexOf(level)));
    QLabel *levelLabel = fieldLabel(QStringLiteral("سطح کنترل"), dialog);
    // With the buddy set, the label's mnemonic moves the focus to the combo box.
    levelLabel->setBuddy(f.level);

    dialog->body()->addWidget(f.name);
    dialog->body()->addWidget(f.company);
    auto *levelBox = new QVBoxLayout;
    levelBox->setSpacing(4);
    levelBox->addWidget(levelLabel);
    levelBox->addWidget(f.level);
    dialog->body()->addLayout(levelBox);
    return f;
}

bool checkNameField(FieldBlock *field)
{
    // checkName returns an empty message when the name is valid, so setError either shows a
    // message under the field or clears it.
    const QString message = checkName(field->text());
    field->setError(message);
    return message.isEmpty();
}

} // namespace

AnalyteLines parseAnalyteLines(const QString &text)
{
    // Static, so the pattern is compiled only once. It splits at both the Latin comma and the
    // Arabic comma.
    static const QRegularExpression separators(QStringLiteral("[,،]"));
    AnalyteLines out;
    const QStringList rows = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString row = rows[i].trimmed();
        if (row.isEmpty())
            continue;
        // Pieces after the second are split off but never read.
        const QStringList pieces = row.split(separators);
        AnalyteLine line;
        line.name = pieces.value(0).trimmed();
        if (pieces.size() > 1) {
            // An empty CV piece ("Glu,") is not a refusal: the line is stored without a CV.
            const NumberInput cv = Numbers::read(pieces[1]);
            if (cv.ok())
                line.acceptableCv = cv.value;
            else if (cv.status != NumberStatus::Empty && !out.refusedCvLine) {
                out.refusedCvLine = int(i) + 1;
                out.refusedCv = cv.status;
                out.refusedCvPiece = pieces[1].trimmed();
            }
        }
        // A row like ",2.5" gives an empty name. Its line number is recorded, yet the line is
        // still added to lines.
        if (line.name.isEmpty() && !out.emptyNameLine)
            out.emptyNameLine = int(i) + 1;
        out.lines.push_back(line);
    }
    return out;
}

const QStringList &materialLevels()
{
    static const QStringList levels{QStringLiteral("High"), QStringLiteral("Normal"), QStringLiteral("Low")};
    return levels;
}

QString checkName(const QString &text)
{
    // A name made only of whitespace counts as empty.
    return text.trimmed().isEmpty() ? QStringLiteral("نام را وارد کنید") : QString();
}

// ---- new material ------------------------------------------------------------------------

MaterialDialog::MaterialDialog(ControlsRepository &repo, QWidget *parent)
    : MasterDataDialog(QStringLiteral("سرم کنترل جدید"), QStringLiteral("ذخیره"), QStringLiteral("سرم کنترل ذخیره نشد"), parent), m_repo(repo)
{
    const MaterialFields f = addMaterialFields(this, materialLevels(), kDefaultLevel);
    m_name = f.name;
    m_company = f.company;
    m_level = f.level;
    // Only the two single-line fields submit on Enter; the analytes area is not passed to
    // submitOnEnter.
    submitOnEnter(m_name->field());
    submitOnEnter(m_company->field());

    m_analytes = new TextArea(this);
    m_analytes->setObjectName(QStringLiteral("analytesField"));
    m_analytes->setHint(QStringLiteral("قالب: نام،CV مجاز\nمثال:\nGlu,2.5\nBUN,3"));
    // From three to six lines high, growing with the text (the four hint lines show whole
    // while it is empty); longer texts scroll.
    m_analytes->setLines(3, 6);
    m_analytesError = errorLine(this);
    QLabel *analytesLabel = fieldLabel(QStringLiteral("تست‌ها (هر خط یک تست)"), this);
    analytesLabel->setBuddy(m_analytes);
    auto *box = new QVBoxLayout;
    box->setSpacing(4);
    box->addWidget(analytesLabel);
    box->addWidget(m_analytes);
    box->addWidget(m_analytesError);
    body()->addLayout(box);
}

bool MaterialDialog::check()
{
    // The analytes are checked even when the name fails, so both messages can show at once.
    bool ok = checkNameField(m_name);
    // A line without a name is refused rather than stored as an analyte without a name.
    const AnalyteLines parsed = parseAnalyteLines(m_analytes->toPlainText());
    QString message;
    if (parsed.emptyNameLine)
        message = QStringLiteral("نام تست در خط ") + QString::number(*parsed.emptyNameLine) + QStringLiteral(" را وارد کنید");
    else if (parsed.refusedCvLine)
        // The piece is quoted: the field holds many lines and pieces.
        message = rightToLeft(QStringLiteral("CV مجاز در خط ") + QString::number(*parsed.refusedCvLine) + QStringLiteral(": ") +
                              Numbers::refusalMessage(parsed.refusedCv, parsed.refusedCvPiece));
    // An empty message hides the line, so a previous analytes error is cleared once the text
    // passes.
    setErrorLine(m_analytesError, message);
    return ok && message.isEmpty();
}

// A name error, or the absence of an analytes message, leaves the choice to the base class; only a
// refusal of the analytes alone brings the text area and its separate error label into view.
void MaterialDialog::revealRefusal()
{
    // The analyte lines carry their message beside the field rather than inside it.
    if (!m_name->error().isEmpty() || m_analytesError->isHidden())
        MasterDataDialog::revealRefusal();
    else
        revealRefusedField(m_analytes, m_analytesError);
}

QCoro::Task<> MaterialDialog::save()
{
    // The material and all of its lines, or nothing: a failed save leaves no material that the
    // dialog says was not saved, and trying again stores each line once.
    std::vector<NewAnalyte> analytes;
    // The text is parsed again here. Because check has passed, every line has a name, and every CV
    // is either absent or a number that was read.
    for (const AnalyteLine &line : parseAnalyteLines(m_analytes->toPlainText()).lines)
        analytes.push_back({line.name, line.acceptableCv});
    // All values are read from the widgets before the repository call returns its task, so the
    // write does not read the dialog afterwards.
    return withoutId(m_repo.createMaterialWithAnalytes(m_name->text().trimmed(), m_company->text().trimmed(),
                                                       m_level->currentText(), std::move(analytes)));
}

// ---- edit material -----------------------------------------------------------------------

EditMaterialDialog::EditMaterialDialog(ControlsRepository &repo, const ControlMaterial &material, QWidget *parent)
    : MasterDataDialog(QStringLiteral("ویرایش سرم کنترل"), QStringLiteral("ذخیره"),
                       QStringLiteral("مشخصات سرم کنترل ذخیره نشد"), parent), m_repo(repo),
      m_materialId(material.id)
{
    // A level of the material's own that is none of the three is offered as a fourth choice.
    QStringList levels = materialLevels();
    // A missing level and an empty level are treated alike as "no level of its own".
    const QString own = material.level.value_or(QString());
    // For example, a stored level "Very high" is appended as a fourth item and preselected,
    // instead of falling back to "High".
    if (!own.isEmpty() && !levels.contains(own))
        levels << own;
    const MaterialFields f = addMaterialFields(this, levels, own.isEmpty() ? kDefaultLevel : own);
    m_name = f.name;
    m_company = f.company;
    m_level = f.level;
    m_name->field()->setText(material.name);
    m_company->field()->setText(material.company.value_or(QString()));
    submitOnEnter(m_name->field());
    submitOnEnter(m_company->field());

    auto *note = new WrappingLabel(QStringLiteral("لات‌ها، تست‌ها و همه‌ی داده‌های ثبت‌شده‌ی این سرم کنترل دست‌نخورده می‌مانند."),
                            this);
    note->setObjectName(QStringLiteral("smallNote"));
    setTextStyle(note, TextStyle::bodySmall);
    body()->addWidget(note);
    // The focus starts on the name field, the only field that check can refuse.
    m_name->field()->setFocus(Qt::OtherFocusReason);
}

bool EditMaterialDialog::check()
{
    // Only the name can be refused: the level comes from the list, and the company may be empty.
    return checkNameField(m_name);
}

QCoro::Task<> EditMaterialDialog::save()
{
    // All values are read now, before the repository's task runs.
    return m_repo.updateMaterial(m_materialId, m_name->text().trimmed(), m_company->text().trimmed(),
                                 m_level->currentText());
}

// ---- show ----------------------------------------------------------------------------------

QCoro::Task<std::optional<bool>> showMaterialDialog(QWidget *parent, ControlsRepository &repo)
{
    // The dialog is parented to parent and deleted by openAndDelete once it closes.
    QCoro::Task<int> closing = MasterDataDialog::openAndDelete(new MaterialDialog(repo, parent));
    const int code = co_await std::move(closing);
    co_return MasterDataDialog::outcome(code);
}

QCoro::Task<std::optional<bool>> showEditMaterialDialog(QWidget *parent, ControlsRepository &repo,
                                                        ControlMaterial material)
{
    // material is taken by value, so the copy lives in the coroutine frame while it is suspended.
    QCoro::Task<int> closing = MasterDataDialog::openAndDelete(new EditMaterialDialog(repo, material, parent));
    const int code = co_await std::move(closing);
    co_return MasterDataDialog::outcome(code);
}

} // namespace qc
