#include "features/validation/report/tool_report_pdf.h"

#include "core/constants/qc_verdict.h"
#include "core/pdf/pdf_table.h"
#include "core/pdf/pdf_text.h"
#include "core/pdf/report_page_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/text.h"

#include <QCoroFuture>
#include <QRegularExpression>
#include <QFuture>
#include <QPromise>
#include <QtConcurrent>

#include <mutex>

namespace qc {

namespace {

using Kind = ToolReportItem::Kind;

const QColor kSectionBlue(0x15, 0x65, 0xC0);
const QColor kGrey(0x61, 0x61, 0x61);
const QColor kLabelCell(0xF5, 0xF5, 0xF5);
const QColor kHeaderCell(0xE3, 0xF2, 0xFD);

ToolReportItem textItem(Kind kind, const QString &text)
{
    return ToolReportItem{kind, text, {}, {}, {}, {}, {}, {}};
}

// A text of the program's (a title, a verdict, a note, a value) as the report prints it, as a
// label on screen shows it: in a Persian text, each Latin term with its percent sign ("TE% آن")
// kept whole, its sign after it. Any other text prints as it is written.
QString printedSentence(const QString &text)
{
    return hasPersian(text) && holdsPercentTerm(text) ? persianSentence(text) : text;
}

// A line that ends in a typed text (a record's title, an author). A typed text with a Persian
// letter reads from the right, as the line does; one without is kept whole, read from the left.
QString printedLine(const ToolReportItem &item)
{
    if (item.typedEnd.isEmpty() || hasPersian(item.typedEnd) || !item.text.endsWith(item.typedEnd))
        return item.text;
    return item.text.chopped(item.typedEnd.size()) + nameSpan(item.typedEnd);
}

bool isFigure(const QString &text)
{
    static const QRegularExpression figure(QStringLiteral("^[-+]?(?:[0-9]+(?:\\.[0-9]*)?(?:[eE][-+]?[0-9]+)?|\u221E|Infinity|NaN)$"));
    return figure.match(text).hasMatch();
}

// A value of an inputs or results table as the report prints it. A value that is a typed name
// and its figure ("Glucose 2: -1.3", "کلسترول HDL: 2.5") reads as a tile, from the right: the
// name whole in its own direction, its colon after it, then the figure with its sign in front.
QString printedValue(const QString &value)
{
    const qsizetype colon = value.lastIndexOf(QStringLiteral(": "));
    if (colon > 0) {
        const QString figure = withoutDirectionMarks(value.mid(colon + 2));
        if (isFigure(figure))
            return tileLabelText(value.left(colon)) + QLatin1Char(' ') + tileValueText(figure);
    }
    return printedSentence(value);
}

void addPairs(QList<ToolReportItem> &items, const QString &heading, const ReportPairs &pairs)
{
    if (pairs.isEmpty())
        return;
    items << textItem(Kind::section, heading);
    ToolReportItem table = textItem(Kind::pairs, {});
    for (const auto &[label, value] : pairs)
        table.rows << QStringList{label, value.isEmpty() ? QStringLiteral("-") : value};
    items << table;
}

std::unique_ptr<PdfBlock> paragraph(const QString &text, double size, bool bold, const QColor &color,
                                    PdfAlign align = PdfAlign::start)
{
    return pdfParagraph(pdfFa(text), PdfTextStyle{size, bold, color, align});
}

std::mutex g_fontsMutex;
std::optional<PdfFonts> g_fonts;

} // namespace

QString ToolReportPdf::heading()
{
    return QStringLiteral("گزارش ابزارهای مقایسه‌ای — ");
}

QString ToolReportPdf::dateLine(const std::optional<QString> &createdBy, const std::optional<qint64> &createdAt)
{
    QString line = QStringLiteral("تاریخ: ") + pdfFaDigits(JalaliUtils::formatDateTime(createdAt.value_or(JalaliUtils::nowMs())));
    const QString author = createdBy.value_or(QString()).trimmed();
    if (!author.isEmpty())
        line += QStringLiteral(" — ثبت‌کننده: ") + author;
    return line;
}

QString ToolReportPdf::unsavedText()
{
    return QStringLiteral("این گزارش از داده‌های تغییریافته تهیه شده و با سابقه‌ی ذخیره‌شده یکی نیست؛ "
                          "تغییرات ذخیره نشده‌اند.");
}

QList<ToolReportItem> ToolReportPdf::items(const ToolReport &report, const std::optional<QString> &createdBy,
                                           const std::optional<qint64> &createdAt, const QString &recordTitle)
{
    QList<ToolReportItem> items;
    items << textItem(Kind::title, report.title);
    if (report.differsFromSaved)
        items << textItem(Kind::unsaved, unsavedText());
    if (const QString title = recordTitle.trimmed(); !title.isEmpty()) {
        items << textItem(Kind::recordTitle, QStringLiteral("عنوان: ") + title);
        items.back().typedEnd = title;
    }
    items << textItem(Kind::dateLine, dateLine(createdBy, createdAt));
    items.back().typedEnd = createdBy.value_or(QString()).trimmed();

    if (report.notValid) {
        // The tool's own word on its result comes first: a figure within its limit is no pass
        // while the result is not valid. The sentence on the figures stays under it.
        ToolReportItem box = textItem(Kind::verdict, QcVerdictX::notValidWithReason(*report.notValid));
        box.detail = report.verdict.value_or(QString());
        box.color = QColor(0xB4, 0x53, 0x09);
        box.background = QColor(0xFF, 0xF8, 0xE1);
        items << box;
    } else if (report.accepted || report.verdict) {
        ToolReportItem box = textItem(Kind::verdict, {});
        if (report.verdict)
            box.text = *report.verdict;
        else
            box.text = report.accepted == true ? QStringLiteral("نتیجه: قابل قبول") : QStringLiteral("نتیجه: خارج از حد مجاز");
        if (!report.accepted) {
            box.color = QColor(0x45, 0x5A, 0x64);
            box.background = QColor(0xEC, 0xEF, 0xF1);
        } else if (*report.accepted) {
            box.color = QColor(0x2E, 0x7D, 0x32);
            box.background = QColor(0xE8, 0xF5, 0xE9);
        } else {
            box.color = QColor(0xC6, 0x28, 0x28);
            box.background = QColor(0xFF, 0xEB, 0xEE);
        }
        items << box;
    }

    addPairs(items, QStringLiteral("پارامترهای ورودی"), report.params);
    addPairs(items, QStringLiteral("نتایج"), report.results);

    if (!report.series.isEmpty()) {
        items << textItem(Kind::section, report.chartTitle.value_or(QStringLiteral("نمودار")));
        items << textItem(Kind::chart, {});
        if (!report.legend.isEmpty())
            items << textItem(Kind::legend, {});
    }

    for (const ReportTable &table : report.tables) {
        if (table.rows.isEmpty())
            continue;
        items << textItem(Kind::tableTitle, table.title);
        ToolReportItem rows = textItem(Kind::table, {});
        rows.rows << table.columns;
        for (QStringList row : table.rows) {
            // A short row keeps its cells under their own columns once the table is mirrored.
            while (row.size() < table.columns.size())
                row << QString();
            rows.rows << row;
        }
        items << rows;
    }

    if (!report.notes.isEmpty()) {
        items << textItem(Kind::section, QStringLiteral("توضیحات"));
        for (const QString &note : report.notes)
            items << textItem(Kind::bullet, note);
    }

    ToolReportItem signatures = textItem(Kind::signatures, QStringLiteral("امضای تهیه‌کننده: ...................."));
    signatures.endText = QStringLiteral("امضای مسئول فنی: ....................");
    items << signatures;
    return items;
}

std::unique_ptr<PdfBlock> ToolReportPdf::section(const QString &text)
{
    return pdfSectionHeading(pdfFa(printedSentence(text)), PdfTextStyle{12, true, kSectionBlue}, 10, 4);
}

std::unique_ptr<PdfBlock> ToolReportPdf::verdict(const ToolReportItem &item)
{
    PdfBlocks text;
    text.push_back(paragraph(printedSentence(item.text), 11, true, item.color));
    if (!item.detail.isEmpty()) {
        text.push_back(pdfSpace(3));
        text.push_back(paragraph(printedSentence(item.detail), 10, false, Qt::black));
    }
    PdfBoxStyle style;
    style.background = item.background;
    style.border = PdfStroke{item.color, 0.8, {}};
    style.radius = 4;
    style.inset = 8;
    return pdfBox(std::move(text), style);
}

std::unique_ptr<PdfBlock> ToolReportPdf::kvTable(const QList<QStringList> &pairs)
{
    PdfTableSpec spec;
    QList<QStringList> rows = pairs;
    for (QStringList &row : rows)
        if (row.size() > 1)
            row[1] = printedValue(row[1]);
    spec.rows = pdfRtlRows(rows);
    spec.hasHeader = false;
    spec.widths = pdfRtlWidths({{0, 1.3}, {1, 2.0}}, 2);
    spec.body = PdfTextStyle{9, false, Qt::black, PdfAlign::start};
    // Mirrored, the label column is placed last: at the right edge.
    spec.cellBackground = [](int, int column) { return column == 1 ? kLabelCell : QColor(); };
    return pdfTable(std::move(spec));
}

PdfDocument ToolReportPdf::document(const ToolReport &report, const std::optional<QString> &createdBy,
                                    const std::optional<qint64> &createdAt, const QString &labName,
                                    const QString &recordTitle, const PdfFonts &fonts)
{
    PdfDocument doc(reportPageTheme(labName, heading()), fonts);
    for (const ToolReportItem &item : items(report, createdBy, createdAt, recordTitle)) {
        switch (item.kind) {
        case Kind::title:
            doc.add(paragraph(printedSentence(item.text), 16, true, Qt::black));
            break;
        case Kind::unsaved:
            doc.add(pdfSpace(4));
            doc.add(paragraph(item.text, 10.5, true, QColor(0xC6, 0x28, 0x28)));
            break;
        case Kind::recordTitle:
            doc.add(pdfSpace(3));
            doc.add(paragraph(printedLine(item), 11, true, Qt::black));
            break;
        case Kind::dateLine:
            doc.add(pdfSpace(3));
            doc.add(paragraph(printedLine(item), 9, false, kGrey));
            doc.add(pdfSpace(8));
            break;
        case Kind::verdict:
            doc.add(verdict(item));
            doc.add(pdfSpace(4));
            break;
        case Kind::section:
        case Kind::tableTitle:
            doc.add(section(item.text));
            break;
        case Kind::pairs:
            doc.add(kvTable(item.rows));
            break;
        case Kind::chart:
            doc.add(pdfChart(fonts.font(6.5), report.indexX, report.refLines, report.series, 210, true));
            break;
        case Kind::legend:
            doc.add(pdfSpace(4));
            doc.add(pdfLegend(report.legend));
            break;
        case Kind::table: {
            PdfTableSpec spec;
            spec.rows = pdfRtlRows(item.rows);
            spec.body = PdfTextStyle{8.5, false, Qt::black, PdfAlign::centre};
            spec.header = PdfTextStyle{9, true, Qt::black, PdfAlign::centre};
            spec.headerBackground = kHeaderCell;
            doc.add(pdfTable(std::move(spec)));
            break;
        }
        case Kind::bullet:
            doc.add(pdfBullet(pdfFa(printedSentence(item.text)), PdfTextStyle{9, false, Qt::black, PdfAlign::start}));
            break;
        case Kind::signatures: {
            // The lines close the report: with their space above them they follow what comes
            // before, never alone on a last page.
            PdfBlocks block;
            block.push_back(pdfSpace(24));
            block.push_back(pdfRowEnds(paragraph(item.text, 9, false, Qt::black, PdfAlign::start),
                                       paragraph(item.endText, 9, false, Qt::black, PdfAlign::end)));
            std::unique_ptr<PdfBlock> signatures = pdfColumn(std::move(block));
            signatures->setKeepWithPrevious(true);
            doc.add(std::move(signatures));
            break;
        }
        }
    }
    return doc;
}

PdfFonts ToolReportPdf::loadFonts()
{
    std::lock_guard<std::mutex> lock(g_fontsMutex);
    if (!g_fonts)
        g_fonts = PdfFonts::load();
    return *g_fonts;
}

QByteArray ToolReportPdf::buildNow(const ToolReport &report, const std::optional<QString> &createdBy,
                                   const std::optional<qint64> &createdAt, const QString &labName,
                                   const QString &recordTitle)
{
    const PdfFonts fonts = loadFonts();
    PdfDocument doc = document(report, createdBy, createdAt, labName, recordTitle, fonts);
    return doc.toBytes(report.title);
}

QCoro::Task<QByteArray> ToolReportPdf::build(ToolReport report, std::optional<QString> createdBy,
                                             std::optional<qint64> createdAt, QString labName, QString recordTitle)
{
    // "Now" is read here, on the interface thread, where tests fix the clock.
    const qint64 at = createdAt.value_or(JalaliUtils::nowMs());
    // The job hands its own exception to the future, so the caller catches the real type.
    QFuture<QByteArray> making = QtConcurrent::run([report, createdBy, at, labName, recordTitle](QPromise<QByteArray> &promise) {
        try {
            promise.addResult(buildNow(report, createdBy, at, labName, recordTitle));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
    co_return co_await making;
}

} // namespace qc
