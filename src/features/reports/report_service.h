// The combined quality-control report: the evaluated analytes of one lot and the newest saved
// hematology worksheets, laid out as one PDF document. Reads nothing itself; the build runs on a
// worker thread from plain values.
#pragma once

#include "core/pdf/pdf_blocks.h"
#include "core/pdf/pdf_document.h"
#include "features/biochemistry/biochem_service.h"
#include "features/controls/control_lot.h"
#include "features/controls/control_material.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

class QThread;

namespace qc {

struct ReportOptions {
    bool stats = true;
    bool ljChart = true;
    bool rawData = true;
    bool westgard = true;
    bool analysis = true;
    bool corrective = true;
    bool onlyValid = false;  // leave excluded results out of the raw data table
    // The sections ticked on the report screen: a ticked section with nothing to print says so.
    bool biochemTicked = false;
    bool hemaTicked = false;
};

struct BiochemReportItem {
    ControlMaterial material;
    ControlLot lot;
    AnalyteQc qc;
};

struct HemaReportItem {
    QString testType;  // "tbritin5", "tbritin10", "replicate" or "duplicate"
    QString title;
    std::optional<qint64> refDate;
    nlohmann::ordered_json summary = nlohmann::ordered_json::object();  // in stored key order
    QString payload;  // the sheet's texts, which tell the parameters it judged
    bool stored = true;  // false: the type was ticked and no worksheet of it is stored
};

class ReportService {
public:
    static constexpr const char *kHeading = "گزارش کنترل کیفیت — ";

    // The font files are the report fonts unless a caller names others.
    explicit ReportService(QString regularFont = QString::fromLatin1(PdfFonts::kRegularAsset),
                           QString boldFont = QString::fromLatin1(PdfFonts::kBoldAsset));

    // The finished document's bytes. The build runs on a worker thread; its errors (PdfError for
    // a font, the writer or a malformed worksheet summary) reach the caller as they are.
    QCoro::Task<QByteArray> buildCombinedReport(QList<BiochemReportItem> biochem, QList<HemaReportItem> hema,
                                                QString labName, ReportOptions options);
    // The same document, built on the calling thread and not yet written (tests look at its pages).
    PdfDocument document(const QList<BiochemReportItem> &biochem, const QList<HemaReportItem> &hema,
                         const QString &labName, const ReportOptions &options);
    // The thread the last build ran on.
    QThread *lastBuildThread() const;

    // The parts of the document.
    static PdfBlocks bigTitle(const QString &text);
    static PdfBlocks sectionTitle(const QString &text);
    static PdfBlocks biochemSection(const BiochemReportItem &item, const ReportOptions &options, const QFont &chartFont);
    static std::unique_ptr<PdfBlock> statsTable(const AnalyteQc &qc);
    static PdfBlocks ljChart(const AnalyteQc &qc, const QFont &chartFont);
    static std::unique_ptr<PdfBlock> westgardTable(const QList<WestgardHit> &hits);
    static QString analysisText(const AnalyteQc &qc);
    static std::unique_ptr<PdfBlock> correctiveTable(const QList<EvaluatedPoint> &points);
    static std::unique_ptr<PdfBlock> rawTable(const AnalyteQc &qc, bool onlyValid);
    static QString pdfVerdict(const WestgardResult &result);
    static PdfBlocks hemaSection(const HemaReportItem &item);
    static PdfBlocks hemaAdvice(const HemaReportItem &item);
    static QString fmt(const nlohmann::ordered_json &value);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace qc
