// The PDF report of one validation tool. A pure step lists what the body shows, in order, with
// its texts before pdfFa; rendering turns that list into blocks on the shared report pages.
#pragma once

#include "core/pdf/pdf_document.h"
#include "core/pdf/pdf_fonts.h"
#include "features/validation/report/tool_report.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace qc {

// One piece of the report body.
struct ToolReportItem {
    enum class Kind {
        title,       // text
        unsaved,     // text: the print is not of the saved record
        recordTitle, // text
        dateLine,    // text
        verdict,     // text in color on background, detail under it
        section,     // text: a section heading
        pairs,       // rows: (label, value) in reading order
        chart,       // the report's series, reference lines and x-as-index flag
        legend,      // the report's legend
        tableTitle,  // text
        table,       // rows: the header row, then the body rows, in reading order
        bullet,      // text
        signatures,  // text at the start (right), endText at the other end
    };
    Kind kind;
    QString text;
    QString endText;
    QColor color;
    QColor background;
    QList<QStringList> rows;
    // The typed text (a record's title, an author's name) that `text` ends with: printed whole,
    // by the reading rule of typed text, inside the line.
    QString typedEnd;
    QString detail;
};

class ToolReportPdf {
public:
    // The body of the report, in order. createdBy blank or none: no author; createdAt none: now.
    static QList<ToolReportItem> items(const ToolReport &report, const std::optional<QString> &createdBy,
                                       const std::optional<qint64> &createdAt, const QString &recordTitle);
    // The document: the shared report pages with this body.
    static PdfDocument document(const ToolReport &report, const std::optional<QString> &createdBy,
                                const std::optional<qint64> &createdAt, const QString &labName,
                                const QString &recordTitle, const PdfFonts &fonts);
    // The finished document's bytes, made on a worker thread. Raises PdfError when a font cannot
    // be read or the writer fails.
    static QCoro::Task<QByteArray> build(ToolReport report, std::optional<QString> createdBy,
                                         std::optional<qint64> createdAt, QString labName, QString recordTitle);
    // The same, on the calling thread.
    static QByteArray buildNow(const ToolReport &report, const std::optional<QString> &createdBy,
                               const std::optional<qint64> &createdAt, const QString &labName,
                               const QString &recordTitle);

    // The two report fonts, read at the first report of the run; a failed read is tried again
    // at the next report.
    static PdfFonts loadFonts();
    // The heading of every page header; today's date follows it.
    static QString heading();
    // The date line: "تاریخ: " and the date in Persian digits, then the author when there is one.
    static QString dateLine(const std::optional<QString> &createdBy, const std::optional<qint64> &createdAt);
    // The line under the title of a report printed from inputs that differ from the saved record.
    static QString unsavedText();
    static std::unique_ptr<PdfBlock> section(const QString &text);
    static std::unique_ptr<PdfBlock> verdict(const ToolReportItem &item);
    static std::unique_ptr<PdfBlock> kvTable(const QList<QStringList> &pairs);
};

} // namespace qc
