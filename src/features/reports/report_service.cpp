/*
 * Turns already-evaluated biochemistry analytes and stored hematology worksheet summaries into one
 * PDF document. buildCombinedReport hands copies of its inputs to a QtConcurrent worker, which
 * makes a ReportService sharing this object's State and calls document. document loads the fonts
 * once under the State's mutex, then writes a big title per department followed by one section per
 * item, built by the static biochemSection and hemaSection. Those sections are lists of PdfBlocks
 * made by smaller builders (titles, statistics, Levey-Jennings chart, Westgard, corrective and raw
 * tables), each table mirrored for right-to-left reading by rtlTable. An exception thrown anywhere
 * in the build goes back through the promise to the awaiting caller.
 */
#include "features/reports/report_service.h"

#include "core/constants/qc_verdict.h"
#include "core/constants/westgard_rules.h"
#include "core/pdf/pdf_chart.h"
#include "core/pdf/pdf_table.h"
#include "core/pdf/pdf_text.h"
#include "core/pdf/report_page_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/numbers.h"
#include "core/utils/stat_text.h"
#include "core/utils/text.h"
#include "features/biochemistry/chart/lj_chart_model.h"
#include "features/biochemistry/lot_figures.h"
#include "features/hematology/hema_forms.h"
#include "features/hematology/hema_recommendations.h"
#include "features/hematology/worksheet_tab_state.h"

#include <QCoroFuture>
#include <QMutex>
#include <QPromise>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>

namespace qc {

// Shared by this service and every temporary service a worker build makes, so the font paths, the
// cached fonts and the last build thread outlive each build; the mutex guards only the font cache.
struct ReportService::State {
    QString regularPath;
    QString boldPath;
    QMutex mutex;
    std::optional<PdfFonts> fonts;
    // Written by the worker at the start of each build and read by lastBuildThread from any
    // thread, hence atomic; nullptr until the first build starts.
    std::atomic<QThread *> lastThread{nullptr};

    // Loads the fonts on the first call and returns a copy of the cached set afterwards. The lock
    // keeps two concurrent builds from both loading them. If PdfFonts::load throws, the optional
    // stays empty and the next call tries again.
    PdfFonts loadFonts()
    {
        QMutexLocker lock(&mutex);
        if (!fonts)
            fonts = PdfFonts::load(regularPath, boldPath);
        return *fonts;
    }
};

namespace {

// Points per millimetre: a PDF point is 1/72 inch and an inch is 25.4 mm, so 5 * kMm is about
// 14.17 points.
constexpr double kMm = 72.0 / 25.4;

// Verdict colours are shared by the chart dots, the SD reference lines and the legend, so the
// legend's swatches match what the chart draws.
const QColor kAccept(0x16, 0xA3, 0x4A);
const QColor kWarning(0xF5, 0x9E, 0x0B);
const QColor kReject(0xEF, 0x44, 0x44);
const QColor kExcluded(0x60, 0x7D, 0x8B);

// Used for chart labels, z-scores, target figures and every number fmt prints.
QString two(double v) { return Numbers::figure(v, 2); }
// A stored result with 2 decimals; one that a fixed text cannot carry (stored by an older version)
// is written in its shortest form rather than hidden.
QString valueCell(double v) { return Numbers::shown(v) ? Numbers::significant(v, 2) : Numbers::format(v); }

// A value outside the three cases falls out of the switch and gets the accept colour.
QColor verdictColor(QcVerdict v)
{
    switch (v) {
    case QcVerdict::accept:
        return kAccept;
    case QcVerdict::warning:
        return kWarning;
    case QcVerdict::reject:
        return kReject;
    }
    return kAccept;
}

// A name or sentence the user typed, alone in its cell: each of its lines reads by its own letters
// (the cell's lines share one paragraph, whose direction its first line would otherwise give to all).
QString typedOrDash(const std::optional<QString> &text)
{
    // A missing or whitespace-only text becomes a single dash, so the cell is never blank.
    const QString t = text ? text->trimmed() : QString();
    return t.isEmpty() ? QStringLiteral("-") : userText(t);
}

// The verdict and, on its next line, its rules: each rule whole, the list read from the right.
QString verdictText(const WestgardResult &result, bool shown)
{
    // Only the decisive rules are listed. An accepted result, or one whose decisive rules give no
    // labels, shows the verdict alone.
    const QStringList labels = QcVerdictX::ruleLabels(result.decisiveRules());
    const QString verdict = QcVerdictX::label(result.verdict);
    if (result.verdict == QcVerdict::accept || labels.isEmpty())
        return verdict;
    return verdict + QLatin1Char('\n') + (shown ? listedParts(labels) : labels.join(QStringLiteral("، ")));
}

QString verdictCell(const EvaluatedPoint &p)
{
    QString text = verdictText(p.result, true);
    // Table cells always use the shown list form; a rejected entry gets one more line saying it
    // was left out of the calculations.
    if (p.entry.isRejected)
        text += QStringLiteral("\nخارج از محاسبات");
    return text;
}

// A table given in reading order, mirrored so that its first column stands at the right edge.
std::unique_ptr<PdfBlock> rtlTable(QList<QStringList> rows, const QMap<int, double> &widths, const PdfTextStyle &body,
                                   const PdfTextStyle &header, const QColor &headerBackground)
{
    PdfTableSpec spec;
    // The column count comes from the first row, which is the header in every caller here; with no
    // rows it is 0.
    const int columns = rows.isEmpty() ? 0 : int(rows.first().size());
    // Rows and widths are mirrored with the same column count, so a width keyed by a reading-order
    // column follows that column to its mirrored place.
    spec.rows = pdfRtlRows(rows);
    spec.widths = pdfRtlWidths(widths, columns);
    spec.body = body;
    spec.header = header;
    spec.headerBackground = headerBackground;
    return pdfTable(std::move(spec));
}

// Keep-with-next stops the box from ending a page apart from the first block of the section it
// introduces.
std::unique_ptr<PdfBlock> titleBox(const QString &text, const QColor &background)
{
    PdfBlocks inside;
    inside.push_back(pdfParagraph(pdfFa(text), PdfTextStyle{12, true}));
    auto box = pdfBox(std::move(inside), PdfBoxStyle{background, std::nullopt, 0, 6});
    box->setKeepWithNext(true);
    return box;
}

// Moves each block onto the end of to, in order; from is taken by value, so callers pass
// temporaries or moved lists.
void append(PdfBlocks &to, PdfBlocks from)
{
    for (auto &b : from)
        to.push_back(std::move(b));
}

// A missing, non-boolean or false pass field all count as a failure.
bool passes(const nlohmann::ordered_json &entry)
{
    const auto it = entry.find("pass");
    return it != entry.end() && it->is_boolean() && it->get<bool>();
}

// A missing or non-numeric key reads as 0. A number is read as a double and truncated toward zero,
// so 3.9 gives 3.
long long wholeNumber(const nlohmann::ordered_json &entry, const char *key)
{
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_number())
        return 0;
    return static_cast<long long>(it->get<double>());
}

// A missing key becomes a null json, which fmt prints as a dash.
QString field(const nlohmann::ordered_json &entry, const char *key)
{
    const auto it = entry.find(key);
    return ReportService::fmt(it == entry.end() ? nlohmann::ordered_json() : *it);
}

} // namespace

// Each service starts with its own State; the font paths are stored here and the fonts are loaded
// only by the first document build.
ReportService::ReportService(QString regularFont, QString boldFont) : m_state(std::make_shared<State>())
{
    m_state->regularPath = std::move(regularFont);
    m_state->boldPath = std::move(boldFont);
}

// nullptr until some build has started on a worker.
QThread *ReportService::lastBuildThread() const { return m_state->lastThread.load(); }

QCoro::Task<QByteArray> ReportService::buildCombinedReport(QList<BiochemReportItem> biochem, QList<HemaReportItem> hema,
                                                           QString labName, ReportOptions options)
{
    // The lambda copies the State pointer, the lists and the options, so the worker keeps them
    // alive even if this service or the caller's data are gone before it finishes.
    std::shared_ptr<State> state = m_state;
    QFuture<QByteArray> building = QtConcurrent::run([state, biochem, hema, labName, options](QPromise<QByteArray> &promise) {
        try {
            // Set before anything can throw, so even a failed build records its thread.
            state->lastThread = QThread::currentThread();
            // The temporary service's own default State is replaced by the shared one, so it uses
            // this object's font paths and font cache instead of the default assets.
            ReportService service;
            service.m_state = state;
            PdfDocument doc = service.document(biochem, hema, labName, options);
            promise.addResult(doc.toBytes(QStringLiteral("QC_Report")));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
    // Suspends this coroutine without blocking the caller's thread until the worker has added its
    // result.
    QByteArray bytes = co_await building;
    co_return bytes;
}

PdfDocument ReportService::document(const QList<BiochemReportItem> &biochem, const QList<HemaReportItem> &hema,
                                    const QString &labName, const ReportOptions &options)
{
    // A font error thrown here ends the build before any block is made.
    const PdfFonts fonts = m_state->loadFonts();
    PdfBlocks body;
    // Each biochemistry item is followed by 14 points of space, and its chart uses the 10-point
    // font from the loaded set.
    if (!biochem.isEmpty()) {
        append(body, bigTitle(QStringLiteral("بخش بیوشیمی")));
        for (const BiochemReportItem &item : biochem) {
            append(body, biochemSection(item, options, fonts.font(10)));
            body.push_back(pdfSpace(14));
        }
    }
    if (!hema.isEmpty()) {
        append(body, bigTitle(QStringLiteral("بخش هماتولوژی")));
        for (const HemaReportItem &item : hema) {
            append(body, hemaSection(item));
            body.push_back(pdfSpace(14));
        }
    } else if (options.hemaTicked) {
        append(body, bigTitle(QStringLiteral("بخش هماتولوژی")));
        body.push_back(pdfParagraph(pdfFa(QStringLiteral("هیچ نوع کاربرگ هماتولوژی انتخاب نشده است."))));
    }
    // The body is empty only when both lists are empty and hematology was not ticked. A single
    // notice then fills the page, and the biochemistry note below is skipped even if that section
    // was ticked.
    if (body.empty()) {
        body.push_back(pdfParagraph(pdfFa(QStringLiteral("داده‌ای برای گزارش انتخاب نشده است."))));
    } else if (biochem.isEmpty() && options.biochemTicked) {
        // Beside another section, a ticked biochemistry section without a lot says why it is empty.
        PdfBlocks note = bigTitle(QStringLiteral("بخش بیوشیمی"));
        note.push_back(pdfParagraph(pdfFa(QStringLiteral("سرم کنترل و لاتی برای بخش بیوشیمی انتخاب نشده است."))));
        note.push_back(pdfSpace(14));
        // The note goes first and the existing body after it, keeping biochemistry ahead of
        // hematology as in the normal order.
        append(note, std::move(body));
        body = std::move(note);
    }
    // The page theme receives the lab name and kHeading; the fonts are the same copy the sections
    // were built with.
    PdfDocument doc(reportPageTheme(labName, QString::fromUtf8(kHeading)), fonts);
    doc.add(std::move(body));
    return doc;
}

PdfBlocks ReportService::bigTitle(const QString &text)
{
    PdfBlocks out;
    // Returned as a one-block list so callers can append it like any section.
    out.push_back(pdfHeading(pdfFa(text), PdfTextStyle{17, true}));
    return out;
}

PdfBlocks ReportService::sectionTitle(const QString &text)
{
    PdfBlocks out;
    // 6 points before the title and 3 after; keep-with-next holds the blue title on the same page
    // as the block that follows it.
    out.push_back(pdfSpace(6));
    auto title = pdfParagraph(pdfFa(text), PdfTextStyle{12, true, QColor(0x15, 0x65, 0xC0)});
    title->setKeepWithNext(true);
    out.push_back(std::move(title));
    out.push_back(pdfSpace(3));
    return out;
}

PdfBlocks ReportService::biochemSection(const BiochemReportItem &item, const ReportOptions &options,
                                        const QFont &chartFont)
{
    const AnalyteQc &qc = item.qc;
    QList<WestgardHit> hits;
    QList<EvaluatedPoint> corrected;
    // Hits of every point, excluded ones too, are pooled in point order for the suggestions and
    // the Westgard table. Points with a recorded corrective action are kept for their own table.
    for (const EvaluatedPoint &p : qc.points) {
        hits += p.result.hits;
        if (p.entry.hasCorrectiveAction())
            corrected.append(p);
    }
    // Worked out once here so the corrective part can test for emptiness before choosing its
    // headings.
    const QStringList suggested = Westgard::suggestedActions(hits);

    PdfBlocks out;
    // Each typed name is isolated in its own direction, so that neither the words around it turn
    // its order ("2024-A" after "لات") nor stand beside its digits.
    QString title = nameSpan(item.material.name);
    // The level is added only when it is present and not empty.
    if (item.material.level && !item.material.level->isEmpty())
        title += QStringLiteral(" - سطح ") + nameSpan(*item.material.level);
    // Gives, e.g., material - level, lot number and analyte name, joined by kBarSeparator.
    title = joinedParts({title, QStringLiteral("لات ") + nameSpan(item.lot.lotNumber),
                         QStringLiteral("تست ") + nameSpan(qc.analyte.name)},
                        kBarSeparator);
    out.push_back(pdfSpace(6));
    out.push_back(titleBox(title, QColor(0xE3, 0xF2, 0xFD)));
    out.push_back(pdfSpace(6));

    // The parts follow a fixed order: statistics, chart, Westgard, analysis, corrective actions,
    // raw data. Each is gated by its own option.
    if (options.stats) {
        append(out, sectionTitle(QStringLiteral("خلاصه آماری")));
        out.push_back(statsTable(qc));
        out.push_back(pdfSpace(6));
    }
    if (options.ljChart) {
        append(out, sectionTitle(QStringLiteral("نمودار Levey-Jennings")));
        append(out, ljChart(qc, chartFont));
        out.push_back(pdfSpace(6));
    }
    if (options.westgard) {
        append(out, sectionTitle(QStringLiteral("قوانین وستگارد")));
        out.push_back(westgardTable(hits));
        out.push_back(pdfSpace(6));
    }
    if (options.analysis) {
        append(out, sectionTitle(QStringLiteral("تحلیل")));
        out.push_back(pdfParagraph(pdfFa(analysisText(qc)), PdfTextStyle{10, false, Qt::black, PdfAlign::justify}));
        out.push_back(pdfSpace(5 * kMm));
    }
    if (options.corrective) {
        // With neither a suggestion nor a recorded action, one heading and a single notice replace
        // both parts. Otherwise each non-empty list gets its own heading, so both can appear.
        if (suggested.isEmpty() && corrected.isEmpty()) {
            append(out, sectionTitle(QStringLiteral("اقدامات اصلاحی")));
            out.push_back(pdfParagraph(pdfFa(QStringLiteral("اقدام اصلاحی پیشنهادی یا ثبت‌شده‌ای وجود ندارد."))));
            out.push_back(pdfSpace(6));
        }
        if (!suggested.isEmpty()) {
            append(out, sectionTitle(QStringLiteral("اقدامات اصلاحی پیشنهادی")));
            for (const QString &action : suggested)
                out.push_back(pdfBullet(pdfFa(persianSentence(action)), PdfTextStyle{10}));
        }
        if (!corrected.isEmpty()) {
            append(out, sectionTitle(QStringLiteral("اقدامات اصلاحی ثبت‌شده")));
            out.push_back(correctiveTable(corrected));
            out.push_back(pdfSpace(6));
        }
    }
    if (options.rawData) {
        append(out, sectionTitle(QStringLiteral("داده‌های خام")));
        // The table keeps its header even when every row is filtered out. anyRow applies the same
        // filter as rawTable to decide whether to add a no-data line beneath it. With onlyValid
        // false, any point at all counts.
        out.push_back(rawTable(qc, options.onlyValid));
        const bool anyRow = std::any_of(qc.points.cbegin(), qc.points.cend(), [&](const EvaluatedPoint &p) {
            return !options.onlyValid || !p.entry.isRejected;
        });
        if (!anyRow)
            out.push_back(pdfParagraph(pdfFa(QStringLiteral("داده‌ای برای نمایش وجود ندارد."))));
    }
    return out;
}

std::unique_ptr<PdfBlock> ReportService::statsTable(const AnalyteQc &qc)
{
    // The excluded column appears only when at least one result was left out, so header and values
    // stay equal in length.
    const int excluded = qc.excludedCount();
    QStringList header{QStringLiteral("تعداد")};
    QStringList values{QString::number(qc.stats.n)};
    if (excluded >= 1) {
        header << QStringLiteral("خارج از محاسبات");
        values << QString::number(excluded);
    }
    // The profile's mean and SD are the target's and the included results' own the data's: their
    // columns say so, with the names the page's tiles and the history use. An SD or CV of fewer
    // than two results reads "-".
    const StatResult &s = qc.stats;
    // lotFigures decides which mean, SD and CV columns exist and what they say; each figure adds
    // one header and one value in step.
    for (const LotFigure &f : lotFigures(s, qc.profile)) {
        header << f.shortLabel;
        values << f.text;
    }
    header << QStringLiteral("کمینه") << QStringLiteral("بیشینه");
    values << statText(s, s.min, 2) << statText(s, s.max, 2);
    return rtlTable({header, values}, {}, PdfTextStyle{10, false, Qt::black, PdfAlign::centre},
                    PdfTextStyle{10, true, Qt::black, PdfAlign::centre}, QColor(0xE3, 0xF2, 0xFD));
}

PdfBlocks ReportService::ljChart(const AnalyteQc &qc, const QFont &chartFont)
{
    PdfBlocks out;
    // An empty model has nothing to centre the chart on, so a grey note asking for the profile's
    // mean and SD replaces both the chart and the legend.
    const LjChartModel model = LjChartModel::fromQc(qc);
    if (model.isEmpty()) {
        out.push_back(pdfParagraph(pdfFa(QStringLiteral("برای رسم نمودار، پروفایل آماری (میانگین و انحراف معیار) لازم است.")),
                                   PdfTextStyle{9, false, QColor(0x61, 0x61, 0x61)}));
        return out;
    }
    const double m = model.centre();
    const double s = model.spread();
    QList<QPointF> included, excluded;
    QList<QColor> includedColors, excludedColors;
    // x is the point's 1-based position in qc.points, not its place in its series, so both series
    // share one axis. With five points where the third is not confirmed, dots sit at x 1, 2, 4 and
    // 5 and the cross at 3.
    for (int i : model.includedSeries()) {
        included.append(QPointF(i + 1, qc.points.at(i).entry.value));
        // One colour per point, in the same order as the points, taken from that point's own
        // verdict.
        includedColors.append(verdictColor(qc.points.at(i).result.verdict));
    }
    for (int i : model.notConfirmedSeries()) {
        excluded.append(QPointF(i + 1, qc.points.at(i).entry.value));
        excludedColors.append(verdictColor(qc.points.at(i).result.verdict));
    }
    QList<PdfSeries> series;
    // A series is added only if it has points.
    if (!included.isEmpty())
        series.append(PdfSeries(included, QColor(0x25, 0x63, 0xEB), true, true, false, 1.1, includedColors, PdfMarker::dot));
    if (!excluded.isEmpty())
        series.append(PdfSeries(excluded, kExcluded, false, true, false, 1.1, excludedColors, PdfMarker::cross));

    // Each line sits at mean + k·SD. For example, m 100, s 5 and k 2 place a line at 110, labelled
    // "+2SD " followed by two(110).
    const auto sdLine = [&](double k, const QColor &color, const char *name) {
        return PdfRefLine(m + k * s, color, QString::fromLatin1(name) + two(m + k * s), true, 0.8);
    };
    // The lines run from +3SD down to -3SD, with the centre in the middle; only the centre has
    // false as its flag and the wider 1.4 width.
    const QList<PdfRefLine> lines = {
        sdLine(3, kReject, "+3SD "),
        sdLine(2, kWarning, "+2SD "),
        sdLine(1, kAccept, "+1SD "),
        // Latin, as every label the chart draws; it says whose mean the line is, as the page does.
        PdfRefLine(m, QColor(0x93, 0x33, 0xEA), (model.centreIsTarget() ? QStringLiteral("Target ") : QStringLiteral("Data mean "))
                       + two(m), false, 1.4),
        sdLine(-1, kAccept, "-1SD "),
        sdLine(-2, kWarning, "-2SD "),
        sdLine(-3, kReject, "-3SD "),
    };
    out.push_back(pdfChart(chartFont, true, lines, series, 190, false));
    out.push_back(pdfSpace(4));
    // The cross entry joins the legend only when some not-confirmed point was drawn; the three
    // verdict colours are always listed.
    QList<PdfLegendItem> crosses;
    if (!excluded.isEmpty())
        crosses.append({kExcluded, QStringLiteral("تأییدنشده — خارج از محاسبات")});
    out.push_back(pdfLegend({{kAccept, QcVerdictX::label(QcVerdict::accept)},
                             {kWarning, QcVerdictX::label(QcVerdict::warning)},
                             {kReject, QcVerdictX::label(QcVerdict::reject)}},
                            crosses));
    return out;
}

std::unique_ptr<PdfBlock> ReportService::westgardTable(const QList<WestgardHit> &hits)
{
    // With no hits, a single in-control sentence replaces the table.
    if (hits.isEmpty())
        return pdfParagraph(pdfFa(QStringLiteral("هیچ نقض قانونی ثبت نشده — تحت کنترل.")));
    QList<QStringList> rows{{QStringLiteral("قانون"), QStringLiteral("وضعیت"), QStringLiteral("نوع خطا"), QStringLiteral("توضیح")}};
    // Only the first hit of each rule gives a row. Its verdict, error type and description come
    // from the earliest hit in the pooled order that broke it.
    QStringList seen;
    for (const WestgardHit &h : hits) {
        if (seen.contains(h.rule))
            continue;
        seen.append(h.rule);
        rows.append({westgardRuleLabel(h.rule), QcVerdictX::label(h.verdict), h.probableError, h.description});
    }
    return rtlTable(rows, {}, PdfTextStyle{9, false, Qt::black, PdfAlign::start},
                    PdfTextStyle{9, true, Qt::black, PdfAlign::centre}, QColor(0xFF, 0xF3, 0xE0));
}

QString ReportService::analysisText(const AnalyteQc &qc)
{
    // n is the count of included results and x the excluded ones. Rejects and warnings are counted
    // over every point, excluded ones too.
    const int n = qc.stats.n;
    const int x = qc.excludedCount();
    int rejects = 0, warnings = 0;
    for (const EvaluatedPoint &p : qc.points) {
        if (p.result.verdict == QcVerdict::reject)
            ++rejects;
        else if (p.result.verdict == QcVerdict::warning)
            ++warnings;
    }
    // With no results of any kind, the text is a single sentence.
    if (n == 0 && x == 0)
        return QStringLiteral("داده‌ای برای تحلیل وجود ندارد.");
    const QString excludedSentence =
        x == 0 ? QString()
               : QString::number(x) + QStringLiteral(" داده‌ی تأییدنشده فقط در نمودار نمایش داده شده و در محاسبات منظور نشده است. ");
    // With only excluded results, the text says nothing was available to calculate and adds the
    // excluded sentence; no figures or verdict summary follow.
    if (n == 0)
        return QStringLiteral("در این بازه داده‌ی تأییدشده‌ای برای محاسبه وجود ندارد. ") + excludedSentence;
    // What the sentence says was calculated is what the included results give, named as the data's;
    // the profile's figures follow, named as the target's, as in the statistics table.
    const StatResult &st = qc.stats;
    // For example, n 20 and x 2 give the count sentence, then the sentence about 2 unconfirmed
    // results, then the data mean, SD and CV.
    QString text = QStringLiteral("در این بازه، تعداد ") + QString::number(n)
        + QStringLiteral(" داده در محاسبات شرکت داده شده است. ") + excludedSentence + figureNames::dataMean
        + QStringLiteral(" برابر ") + statText(st, st.mean, 2) + QStringLiteral(" و ") + figureNames::dataSd
        + QLatin1Char(' ') + spreadText(st, st.sd, 2) + QStringLiteral(" (CV=") + spreadPercentText(st, st.cv, 2)
        + QStringLiteral(") محاسبه شد. ");
    const std::optional<LotProfile> &profile = qc.profile;
    // The target sentence appears if either profile figure is set, and names only the figures that
    // are set.
    if (profile && (profile->mean || profile->sd)) {
        QStringList target;
        if (profile->mean)
            target << figureNames::targetMean + QLatin1Char(' ') + two(*profile->mean);
        if (profile->sd)
            target << figureNames::targetSd + QLatin1Char(' ') + two(*profile->sd);
        text += target.join(QStringLiteral(" و ")) + QStringLiteral(" است. ");
    }
    // Any warning or reject, on an included or excluded point, brings in the review sentence; the
    // in-control sentence appears only when there are none.
    if (rejects + warnings > 0)
        text += QStringLiteral("در ") + QString::number(warnings) + QStringLiteral(" نوبت هشدار و ") + QString::number(rejects)
            + QStringLiteral(" نوبت رد ثبت شده است که می‌تواند نشان‌دهنده‌ی خطای تصادفی یا سیستماتیک باشد و نیازمند بازبینی است.");
    else
        text += QStringLiteral("نتایج کنترل عمدتاً در محدوده قابل قبول قرار داشته‌اند و نقض قابل توجهی از قوانین وستگارد مشاهده نشد. وضعیت: تحت کنترل.");
    return text;
}

std::unique_ptr<PdfBlock> ReportService::correctiveTable(const QList<EvaluatedPoint> &points)
{
    QList<QStringList> rows{{QStringLiteral("تاریخ"), QStringLiteral("مقدار"), QStringLiteral("نتیجه"),
                             QStringLiteral("ثبت‌کننده"), QStringLiteral("اقدام اصلاحی")}};
    // Rows follow the order of points, which biochemSection collects in qc.points order.
    for (const EvaluatedPoint &p : points)
        rows.append({JalaliUtils::formatDate(p.entry.enteredAt), valueCell(p.entry.value), verdictCell(p),
                     typedOrDash(p.entry.recordedBy), typedOrDash(p.entry.correctiveAction)});
    // Widths are keyed by reading-order column; the free-text action column gets the largest
    // weight.
    return rtlTable(rows, {{0, 1.1}, {1, 0.8}, {2, 1.4}, {3, 1.1}, {4, 3.2}},
                    PdfTextStyle{8.5, false, Qt::black, PdfAlign::start}, PdfTextStyle{9, true, Qt::black, PdfAlign::centre},
                    QColor(0xE8, 0xF5, 0xE9));
}

std::unique_ptr<PdfBlock> ReportService::rawTable(const AnalyteQc &qc, bool onlyValid)
{
    QList<QStringList> rows{{QStringLiteral("#"), QStringLiteral("تاریخ"), QStringLiteral("مقدار"), QStringLiteral("Z"),
                             QStringLiteral("نتیجه"), QStringLiteral("ثبت‌کننده"), QStringLiteral("اقدام اصلاحی")}};
    // Room is reserved for the header plus every point; with onlyValid some of it stays unused.
    rows.reserve(qc.points.size() + 1);
    for (int i = 0; i < qc.points.size(); ++i) {
        const EvaluatedPoint &p = qc.points.at(i);
        if (onlyValid && p.entry.isRejected)
            continue;
        // The # column is the position in qc.points, so numbering keeps gaps where filtered rows
        // were left out and matches the chart's x positions.
        rows.append({QString::number(i + 1), JalaliUtils::formatDate(p.entry.enteredAt), valueCell(p.entry.value), two(p.z),
                     verdictCell(p), typedOrDash(p.entry.recordedBy), typedOrDash(p.entry.correctiveAction)});
    }
    return rtlTable(rows, {{0, 0.5}, {1, 1.2}, {2, 0.9}, {3, 0.7}, {4, 1.5}, {5, 1.3}, {6, 2.6}},
                    PdfTextStyle{8.5, false, Qt::black, PdfAlign::centre}, PdfTextStyle{9, true, Qt::black, PdfAlign::centre},
                    QColor(0xEE, 0xEE, 0xEE));
}

// The decisive rules are joined with an Arabic comma instead of listedParts.
QString ReportService::pdfVerdict(const WestgardResult &result) { return verdictText(result, false); }

PdfBlocks ReportService::hemaSection(const HemaReportItem &item)
{
    // Built for a ticked type with no stored worksheet: a title box and a notice, with no table
    // and no advice.
    if (!item.stored) {
        // A ticked type without a stored worksheet is named, with what was found: nothing.
        PdfBlocks out;
        out.push_back(pdfSpace(6));
        out.push_back(titleBox(item.title, QColor(0xE0, 0xF2, 0xF1)));
        out.push_back(pdfSpace(6));
        out.push_back(pdfParagraph(pdfFa(QStringLiteral("هیچ کاربرگ هماتولوژی ذخیره‌شده‌ای یافت نشد."))));
        return out;
    }
    const nlohmann::ordered_json &summary = item.summary;
    // A summary must be an object or null; anything else throws PdfError, which ends the whole
    // build. A null summary leaves only the header row, so the no-data paragraph prints instead of
    // the table.
    if (!summary.is_object() && !summary.is_null())
        throw PdfError(QStringLiteral("خلاصه‌ی برگه‌ی «") + item.title + QStringLiteral("» ساختار درستی ندارد."));

    QList<QStringList> rows;
    // The header depends on the test type: replicate and duplicate have their own, and any other
    // type gets the mean d, SD and tn layout. The row branches below use the same three-way split,
    // so every row matches its header's column count.
    if (item.testType == QLatin1String("replicate"))
        rows.append({QStringLiteral("پارامتر"), QStringLiteral("n"), QStringLiteral("میانگین"), QStringLiteral("SD"),
                     QStringLiteral("CV%"), QStringLiteral("نتیجه")});
    else if (item.testType == QLatin1String("duplicate"))
        rows.append({QStringLiteral("پارامتر"), QStringLiteral("SD"), QStringLiteral("2SD"), QStringLiteral("نتیجه")});
    else
        rows.append({QStringLiteral("پارامتر"), QStringLiteral("میانگین d"), QStringLiteral("SD"), QStringLiteral("tn"),
                     QStringLiteral("نتیجه")});
    // The parameters the sheet stored without data, judged from its payload and summary.
    const QSet<QString> withoutData = WorksheetTabState::storedWithoutData(item.testType, item.payload, summary);
    const QString dash = QStringLiteral("-"), noData = QStringLiteral("بدون داده");
    if (summary.is_object()) {
        // Rows keep the summary's stored key order, since ordered_json iterates in insertion
        // order.
        for (auto it = summary.begin(); it != summary.end(); ++it) {
            const nlohmann::ordered_json &entry = it.value();
            // A non-object entry throws PdfError naming both the sheet and the key.
            if (!entry.is_object())
                throw PdfError(QStringLiteral("خلاصه‌ی برگه‌ی «") + item.title + QStringLiteral("»: مقدار «")
                               + QString::fromStdString(it.key()) + QStringLiteral("» ساختار درستی ندارد."));
            const QString name = QString::fromStdString(it.key());
            // A parameter without data has no figure and no verdict: its stored zeros are no result.
            if (withoutData.contains(name)) {
                if (item.testType == QLatin1String("replicate"))
                    rows.append({name, QString::number(wholeNumber(entry, "n")), dash, dash, dash, noData});
                else if (item.testType == QLatin1String("duplicate"))
                    rows.append({name, dash, dash, noData});
                else
                    rows.append({name, dash, dash, dash, noData});
            } else if (item.testType == QLatin1String("replicate")) {
                const long long n = wholeNumber(entry, "n");
                // Too few values: the result is not valid, whatever its pass says.
                QString result = passes(entry) ? QStringLiteral("قبول") : QStringLiteral("مردود");
                // For example, storedNotValid true with n 2 replaces the pass verdict with the
                // not-valid verdict, giving fewValuesText(2) as its reason.
                if (WorksheetTabState::storedNotValid(item.testType, entry))
                    result = QcVerdictX::notValidWithReason(WorksheetTabState::fewValuesText(int(n)));
                rows.append({name, QString::number(n), field(entry, "mean"), field(entry, "sd"), field(entry, "cv"), result});
            } else if (item.testType == QLatin1String("duplicate")) {
                rows.append({name, field(entry, "sd"), field(entry, "twoSd"),
                             passes(entry) ? QStringLiteral("قبول") : QStringLiteral("مردود")});
            } else {
                // An unbounded tn prints as infinity instead of its stored number.
                const QString tn = HemaForms::tnUnbounded(entry) ? QStringLiteral("∞") : field(entry, "tn");
                rows.append({name, field(entry, "meanD"), field(entry, "sd"), tn,
                             passes(entry) ? QStringLiteral("تأیید") : QStringLiteral("مردود")});
            }
        }
    }

    PdfBlocks out;
    QString title = item.title;
    // The reference date, when present, joins the title after kBarSeparator.
    if (item.refDate)
        title = joinedParts({title, QStringLiteral("تاریخ ") + JalaliUtils::formatDate(*item.refDate)}, kBarSeparator);
    out.push_back(pdfSpace(6));
    out.push_back(titleBox(title, QColor(0xE0, 0xF2, 0xF1)));
    out.push_back(pdfSpace(6));
    // A header row alone means no parameter rows, so a short notice replaces an empty table.
    if (rows.size() > 1)
        out.push_back(rtlTable(rows, {}, PdfTextStyle{9, false, Qt::black, PdfAlign::centre},
                               PdfTextStyle{9, true, Qt::black, PdfAlign::centre}, QColor(0xB2, 0xDF, 0xDB)));
    else
        out.push_back(pdfParagraph(pdfFa(QStringLiteral("داده‌ای ثبت نشده است."))));
    // The advice follows either the table or the notice.
    append(out, hemaAdvice(item));
    return out;
}

PdfBlocks ReportService::hemaAdvice(const HemaReportItem &item)
{
    PdfBlocks out;
    // A null summary reaches storedAdvice as an empty object.
    const nlohmann::ordered_json summary = item.summary.is_null() ? nlohmann::ordered_json::object() : item.summary;
    const HemaAdvice advice = WorksheetTabState::storedAdvice(item.testType, item.payload, summary);
    // Without analysis text there is no advice section at all, even if actions exist.
    if (advice.analysis.isEmpty())
        return out;
    out.push_back(pdfSpace(6));
    append(out, sectionTitle(QStringLiteral("تحلیل")));
    out.push_back(pdfParagraph(pdfFa(persianSentence(advice.analysis)), PdfTextStyle{10, false, Qt::black, PdfAlign::justify}));
    out.push_back(pdfSpace(5 * kMm));
    if (!advice.actions.isEmpty()) {
        append(out, sectionTitle(QStringLiteral("توصیه‌های بهبود")));
        for (const QString &action : advice.actions)
            out.push_back(pdfBullet(pdfFa(persianSentence(action)), PdfTextStyle{10}));
    }
    return out;
}

// Any non-number, including null, strings and booleans, prints as a dash. Every number, integers
// too, goes through the same two-decimal formatting.
QString ReportService::fmt(const nlohmann::ordered_json &value)
{
    if (!value.is_number())
        return QStringLiteral("-");
    return two(value.get<double>());
}

} // namespace qc
