/*
 * Holds every choice of the report screen and the coroutines that fill it and act on it; every
 * setter and coroutine emits changed after changing a field, which is what the page redraws from.
 * load reads the materials. onMaterial reads one material's lots and analytes, picks the first lot
 * and chooses all analytes. generate evaluates each chosen analyte while holding an EvaluationGate
 * lease, reads the newest sheet of each ticked hematology type, reads the lab name, builds the
 * combined PDF and sends it to printing. Each coroutine holds a QPointer to itself and stops after
 * an await if the state is gone. Read failures go to the failure panel with a retry; report
 * failures go to a snack bar.
 */
#include "features/reports/reports_page_state.h"

#include "core/theme/app_theme.h"
#include "core/pdf/print_service.h"
#include "core/registry/app_registry.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/text.h"
#include "core/widgets/failure_notice.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/widget_pieces.h"
#include "core/widgets/snack_bar.h"
#include "features/biochemistry/biochem_service.h"
#include "features/biochemistry/evaluation_gate.h"
#include "features/controls/controls_repository.h"
#include "features/hematology/hema_test_types.h"
#include "features/hematology/hematology_repository.h"
#include "features/settings/lab_name.h"

#include <QCheckBox>

#include <exception>

namespace qc {

ReportsPageState::ReportsPageState(QObject *parent) : QObject(parent)
{
    // Four fixed types, all unticked. The label falls back to the type string itself when
    // hemaTestTypeLabels has no entry for it.
    for (const QString &type : {QString(hemaTestType::tBrittin5), QString(hemaTestType::tBrittin10),
                                QString(hemaTestType::replicate), QString(hemaTestType::duplicate)})
        hemaTypes.append(HemaType{type, hemaTestTypeLabels().value(type, type), false});
}

ReportsPageState::~ReportsPageState() = default;

ControlsRepository &ReportsPageState::repo()
{
    // Looked up in the registry on first use and cached.
    if (!m_repo)
        m_repo = &AppRegistry::current().get<ControlsRepository>();
    return *m_repo;
}

HematologyRepository &ReportsPageState::hemaRepo()
{
    if (!m_hemaRepo)
        m_hemaRepo = &AppRegistry::current().get<HematologyRepository>();
    return *m_hemaRepo;
}

std::shared_ptr<BiochemService> ReportsPageState::service()
{
    // Returned as a shared_ptr, so generate keeps its own copy alive across its awaits.
    if (!m_service)
        m_service = std::make_shared<BiochemService>(repo());
    return m_service;
}

const QList<ReportsPageState::Option> &ReportsPageState::optionList()
{
    // Built once; the position of each entry is the index used by setOption and by the page's
    // check boxes.
    static const QList<Option> list = {
        {QStringLiteral("خلاصه آماری"), &ReportOptions::stats},
        {QStringLiteral("نمودار Levey-Jennings"), &ReportOptions::ljChart},
        {QStringLiteral("داده خام"), &ReportOptions::rawData},
        {QStringLiteral("قوانین وستگارد"), &ReportOptions::westgard},
        {QStringLiteral("تحلیل فارسی"), &ReportOptions::analysis},
        {QStringLiteral("اقدامات اصلاحی"), &ReportOptions::corrective},
        {QStringLiteral("فقط داده‌های معتبر"), &ReportOptions::onlyValid},
    };
    return list;
}

QCoro::Task<> ReportsPageState::load()
{
    // The QPointer turns null if the state is destroyed while the read is pending, and it is
    // checked before any member is touched after an await.
    QPointer<ReportsPageState> self(this);
    try {
        QCoro::Task<std::vector<ControlMaterial>> read = repo().materials();
        std::vector<ControlMaterial> list = co_await std::move(read);
        if (!self)
            co_return;
        materials = std::move(list);
        emit changed();
    } catch (...) {
        // The drop-down stays empty, and the page says why under it, with a button to read again.
        if (self && failure)
            failure->tell(QStringLiteral("materials"), QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد"),
                          std::current_exception(), [self] {
                              // The retry captures only the QPointer, so a retry after the state
                              // is gone does nothing.
                              if (self)
                                  startDetached(self->load());
                          });
        co_return;
    }
    // Reached only after a successful read, because the catch block returns.
    if (self && failure)
        failure->succeeded(QStringLiteral("materials"));
}

QCoro::Task<> ReportsPageState::onMaterial(ControlMaterial chosen)
{
    // chosen is taken by value, so it outlives the await and can be captured by the retry.
    QPointer<ReportsPageState> self(this);
    ControlsRepository::MaterialContents contents;
    try {
        QCoro::Task<ControlsRepository::MaterialContents> read = repo().lotsAndAnalytes(chosen.id);
        contents = co_await std::move(read);
    } catch (...) {
        // The choices shown stay as they were.
        if (self && failure)
            failure->tell(QStringLiteral("lots"),
                          QStringLiteral("لات\u200cها و تست\u200cهای «") + chosen.name + QStringLiteral("» خوانده نشد"),
                          std::current_exception(), [self, chosen] {
                              if (self)
                                  startDetached(self->onMaterial(chosen));
                          });
        co_return;
    }
    if (!self)
        co_return;
    if (failure)
        failure->succeeded(QStringLiteral("lots"));
    // Fields are replaced only after a successful read. lot is reset to the first lot, or none
    // when the list is empty, and every analyte becomes chosen; for lots {L1,L2} and analytes
    // {1,2,3}, lot is L1 and chosenAnalytes is {1,2,3}.
    material = chosen;
    lots = std::move(contents.lots);
    analytes = std::move(contents.analytes);
    lot = lots.empty() ? std::nullopt : std::optional<ControlLot>(lots.front());
    chosenAnalytes.clear();
    for (const Analyte &a : analytes)
        chosenAnalytes.insert(a.id);
    emit changed();
}

QCoro::Task<> ReportsPageState::generate()
{
    // Stops a second run while one is still pending.
    if (busy)
        co_return;
    if (!biochemOn && !hemaOn) {
        snack(QStringLiteral("حداقل یک بخش (بیوشیمی یا هماتولوژی) را انتخاب کنید"));
        co_return;
    }
    QPointer<ReportsPageState> self(this);
    busy = true;
    emit changed();
    // stop touches members without checking self. It is called only before any await, or right
    // after self was checked.
    const auto stop = [&](const QString &notice) {
        snack(notice);
        busy = false;
        emit changed();
    };
    try {
        QList<BiochemReportItem> biochem;
        // Without a chosen material and lot, the biochemistry part is left empty rather than
        // reported as an error.
        if (biochemOn && material && lot) {
            std::vector<Analyte> chosen;
            for (const Analyte &a : analytes) {
                // allAnalytes overrides the chips. With analytes {1,2,3}, chosenAnalytes {2} and
                // allAnalytes off, only analyte 2 is evaluated.
                if (allAnalytes || chosenAnalytes.count(a.id))
                    chosen.push_back(a);
            }
            if (chosen.empty()) {
                stop(QStringLiteral("حداقل یک تست بیوشیمی انتخاب کنید"));
                co_return;
            }
            // Copies are taken so that choosing another material or lot during the awaits does not
            // change this report.
            const ControlMaterial chosenMaterial = *material;
            const ControlLot chosenLot = *lot;
            std::shared_ptr<BiochemService> evaluator = service();
            for (const Analyte &analyte : chosen) {
                // Never read a series while a result of it is being stored, nor build its
                // automatic profile twice.
                QCoro::Task<EvaluationGate::Lease> acquiring = EvaluationGate::shared().acquire(chosenLot.id, analyte.id);
                EvaluationGate::Lease lease = co_await std::move(acquiring);
                QCoro::Task<AnalyteQc> evaluating = evaluator->evaluate(chosenLot, analyte, false);
                AnalyteQc evaluated = co_await std::move(evaluating);
                // The lease is held only while evaluate runs and is released before the next
                // analyte's lease is awaited.
                lease.release();
                if (!self)
                    co_return;
                biochem.append(BiochemReportItem{chosenMaterial, chosenLot, std::move(evaluated)});
            }
        }

        QList<HemaReportItem> hema;
        int found = 0;
        if (hemaOn) {
            // The loop runs over a copy, so ticks changed during the awaits do not alter the types
            // being read.
            const QList<HemaType> types = hemaTypes;
            for (const HemaType &t : types) {
                if (!t.ticked)
                    continue;
                // Only one row is requested, and the first row returned is used.
                QCoro::Task<std::vector<HemaWorksheetRow>> reading = hemaRepo().worksheetHistory(t.type, 1);
                const std::vector<HemaWorksheetRow> rows = co_await std::move(reading);
                if (!self)
                    co_return;
                if (rows.empty()) {
                    // The report names the ticked type and says that none is stored.
                    HemaReportItem missing;
                    missing.testType = t.type;
                    missing.title = t.label;
                    missing.stored = false;
                    hema.append(std::move(missing));
                    continue;
                }
                ++found;
                const HemaWorksheetRow &row = rows.front();
                HemaReportItem item;
                item.testType = t.type;
                // A sheet without a stored title takes the type's display label.
                item.title = row.title ? *row.title : t.label;
                item.refDate = row.refDate;
                item.payload = row.payload;
                // The summary is parsed only when it is not blank; a parse error throws and ends
                // in the error snack bar.
                if (!row.summary.trimmed().isEmpty())
                    item.summary = nlohmann::ordered_json::parse(row.summary.toStdString());
                hema.append(std::move(item));
            }
            // Stops when hematology is the only section and no ticked type had a stored sheet.
            // With biochemistry on, the report goes ahead with the not-stored entries.
            if (found == 0 && !biochemOn) {
                stop(QStringLiteral("برای بخش هماتولوژی، برگه‌ی ذخیره‌شده‌ای یافت نشد"));
                co_return;
            }
        }

        QCoro::Task<QString> readingName = loadLabName(AppRegistry::current().database());
        const QString labName = co_await std::move(readingName);
        if (!self)
            co_return;
        ReportService report;
        // The report gets a copy of the seven options plus which sections were ticked.
        ReportOptions chosen = options;
        chosen.biochemTicked = biochemOn;
        chosen.hemaTicked = hemaOn;
        QCoro::Task<QByteArray> building = report.buildCombinedReport(biochem, hema, labName, chosen);
        const QByteArray bytes = co_await std::move(building);
        if (!self)
            co_return;
        QCoro::Task<> printing = PrintService::current().printPdf(bytes, QStringLiteral("QC_Report"));
        co_await std::move(printing);
    } catch (...) {
        // Any exception from reading, evaluating, building or printing ends here as an error snack
        // bar with its reason; busy is then cleared below.
        if (self)
            snack(QStringLiteral("خطا در ساخت گزارش: ") + failureReason(std::current_exception()), true);
    }
    // busy is reset after both success and failure, but only while the state still exists.
    if (self) {
        busy = false;
        emit changed();
    }
}

void ReportsPageState::setBiochemOn(bool on)
{
    biochemOn = on;
    emit changed();
}

void ReportsPageState::setHemaOn(bool on)
{
    hemaOn = on;
    emit changed();
}

// An id not in lots leaves lot unchanged, but changed is still emitted.
void ReportsPageState::setLot(qint64 lotId)
{
    for (const ControlLot &l : lots) {
        if (l.id == lotId)
            lot = l;
    }
    emit changed();
}

void ReportsPageState::setAllAnalytes(bool on)
{
    allAnalytes = on;
    emit changed();
}

void ReportsPageState::setAnalyteChosen(qint64 analyteId, bool chosen)
{
    // chosenAnalytes is a set, so choosing an id twice keeps one entry.
    if (chosen)
        chosenAnalytes.insert(analyteId);
    else
        chosenAnalytes.erase(analyteId);
    emit changed();
}

void ReportsPageState::setHemaTicked(int index, bool ticked)
{
    // An out-of-range index changes nothing, yet changed is still emitted.
    if (index >= 0 && index < hemaTypes.size())
        hemaTypes[index].ticked = ticked;
    emit changed();
}

void ReportsPageState::setOption(int index, bool on)
{
    if (index >= 0 && index < optionList().size())
        options.*(optionList().at(index).flag) = on;
    emit changed();
}

QCheckBox *ReportsPageState::chk(const QString &label, bool value, std::function<void(bool)> onChange, QWidget *parent)
{
    auto *box = new QCheckBox(label, parent);
    box->setFixedWidth(210);
    // The value is set before the connection, so the initial check does not call onChange. The box
    // is the connection context, so the lambda goes away with the box; a null onChange is allowed.
    box->setChecked(value);
    box->setCursor(Qt::PointingHandCursor);
    QObject::connect(box, &QCheckBox::toggled, box, [onChange = std::move(onChange)](bool on) {
        if (onChange)
            onChange(on);
    });
    return box;
}

void ReportsPageState::snack(const QString &text, bool error)
{
    // Does nothing once the view is gone; an error snack bar uses the error colour.
    if (view)
        SnackBar::show(view, text, error ? std::optional<QColor>(colors::error) : std::nullopt);
}

QString ReportsPageState::lotLabel(const ControlLot &lot)
{
    // Takes the creation date if present, else the start date, else the current time.
    const qint64 when = lot.createdAt ? *lot.createdAt : lot.startDate ? *lot.startDate : JalaliUtils::nowMs();
    return joinedParts({lot.lotNumber, JalaliUtils::formatDate(when)});
}

} // namespace qc
