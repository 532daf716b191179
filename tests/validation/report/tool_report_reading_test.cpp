// The printed report of every validation tool, built from typed inputs, read as it is printed:
// every typed name by the one rule wherever it stands (alone, or inside a line of the
// program's), every line read from the right with its parts whole, and every number with its
// sign in front.
#include "core/pdf/pdf_text.h"
#include "core/utils/text.h"
#include "features/validation/report/tool_report_pdf.h"
#include "features/validation/tools/bias_te_sigma_tab.h"
#include "features/validation/tools/cell_lin_tab.h"
#include "features/validation/tools/elisa_tab.h"
#include "features/validation/tools/linearity_tab.h"
#include "features/validation/tools/regression_tab.h"
#include "features/validation/tools/repeatability_tab.h"
#include "features/validation/tools/ttest_tab.h"
#include "support/pdf_glyphs.h"
#include "support/printed_order.h"
#include "support/reading_order.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using namespace qc;

namespace {

// A text as the report prints it, without its direction marks and with its digits read alike
// whether printed as ASCII or Persian digits.
QString plainForm(const QString &text)
{
    QString out = pdfFaDigits(withoutDirectionMarks(text));
    out.replace(QChar(0x200C), QChar(0x2009));
    out.replace(QChar(0x2007), QLatin1Char(' '));
    out.replace(QLatin1Char('%'), QChar(0x066A));
    return out;
}

// The piece as it stands in the printed text: as written, or with the digits pdfFa gave it.
QString printedPiece(const QString &piece, const QString &printed, qsizetype from)
{
    QString written = piece;
    written.replace(QChar(0x200C), QChar(0x2009));
    if (printed.indexOf(written, from) >= 0)
        return written;
    QString persian = pdfFaDigits(written);
    persian.replace(QLatin1Char('%'), QChar(0x066A));
    return persian;
}

QStringList printedPieces(const QStringList &pieces, const QString &printed, qsizetype from = 0)
{
    QStringList out;
    for (const QString &piece : pieces) {
        out << printedPiece(piece, printed, from);
        const qsizetype at = printed.indexOf(out.back(), from);
        if (at >= 0)
            from = at + out.back().size();
    }
    return out;
}

// How a typed name reads by the one rule: one with a Persian letter word by word from the
// right, one without letter by letter from the left.
struct NameReading {
    QStringList pieces;
    bool rightToLeft;
};
NameReading nameReading(const QString &name)
{
    if (hasPersian(name))
        return {name.split(QLatin1Char(' '), Qt::SkipEmptyParts), true};
    QStringList letters;
    for (const QChar c : name)
        if (!c.isSpace())
            letters << QString(c);
    return {letters, false};
}

// The name, found in the printed text from `from` on, reads by the one rule.
::testing::AssertionResult nameReadsByTheRule(const test::PrintedText &p, const QString &name, qsizetype from = 0)
{
    const qsizetype at = p.text.indexOf(printedPiece(name, p.text, from), from);
    if (at < 0)
        return ::testing::AssertionFailure() << "«" << name.toStdString() << "» not in «" << p.text.toStdString() << "»";
    const NameReading reading = nameReading(name);
    return test::printedInOrder(p, printedPieces(reading.pieces, p.text, at), reading.rightToLeft, at);
}

// Every printed minus in front of a digit stands at the digit's left.
::testing::AssertionResult signsInFront(const test::PrintedText &p)
{
    static const QRegularExpression signedNumber(QStringLiteral("-[0-9\u06F0-\u06F9]"));
    QRegularExpressionMatchIterator it = signedNumber.globalMatch(p.text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QStringList pieces{QStringLiteral("-"), m.captured().mid(1)};
        const ::testing::AssertionResult ok = test::printedInOrder(p, pieces, false, m.capturedStart());
        if (!ok)
            return ok;
    }
    return ::testing::AssertionSuccess();
}

// Every Latin term with a percent sign ("TE%", "CV٪") in a Persian text is printed whole, its
// sign after it.
::testing::AssertionResult termsWhole(const test::PrintedText &p)
{
    if (!hasPersian(p.text))
        return ::testing::AssertionSuccess();
    static const QRegularExpression term(QStringLiteral("([A-Za-z][A-Za-z0-9]*)([%\u066A])"));
    QRegularExpressionMatchIterator it = term.globalMatch(p.text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const ::testing::AssertionResult ok = test::printedInOrder(p, {m.captured(1), m.captured(2)}, false, m.capturedStart());
        if (!ok)
            return ok;
    }
    return ::testing::AssertionSuccess();
}

const test::PrintedText *printedAs(const QList<test::PrintedText> &printed, const QString &text)
{
    const QString wanted = plainForm(text);
    for (const test::PrintedText &p : printed)
        if (plainForm(p.text) == wanted)
            return &p;
    return nullptr;
}

const test::PrintedText *printedStartingWith(const QList<test::PrintedText> &printed, const QString &start)
{
    const QString wanted = plainForm(start);
    for (const test::PrintedText &p : printed)
        if (plainForm(p.text).startsWith(wanted))
            return &p;
    return nullptr;
}

struct Tool {
    const char *name;
    // The tool's report from typed inputs; the bias tool takes the typed name as a test's name.
    std::function<std::optional<ToolReport>(const QString &name)> report;
};

const Tool kTools[] = {
    {"repeatability",
     [](const QString &) { return RepeatabilityTabState::reportFor(QStringLiteral("26 26 27 26 25 27 26 28 26 25"), QStringLiteral("3")); }},
    {"linearity", [](const QString &) { return LinearityTabState::reportFor({"500", "40", "400", "2", "8", "100 155"}); }},
    {"cell counter linearity",
     [](const QString &) {
         return CellLinTabState::reportFor({"0", "24", "5", "0.1 0.01 0.1\n6.1 5.9 6.0\n12.2 11.9 12.1\n18.5 18.3 18.4\n23.9 23.8 23.9"});
     }},
    {"bias, total error and sigma",
     [](const QString &name) {
         return BiasTeSigmaTabState::reportFor({{QStringLiteral("ALT"), "48", "40", "5", "20"}, {name, "48", "20", "5", "20"}});
     }},
    // A falling line: the confidence interval of its slope is two negative numbers.
    {"regression",
     [](const QString &) { return RegressionTabState::reportFor({QStringLiteral("10 50\n20 40\n30 31\n40 19\n50 11"), "20", "5"}); }},
    {"ELISA", [](const QString &) { return ElisaTabState::reportFor({"1.02 1.05 0.98 1.01 1.03", "2", "2.0 1.03 0.52 0.24 0.09"}); }},
    // The test method reads lower: the mean difference is negative.
    {"t-test", [](const QString &) { return TTestTabState::reportFor(QStringLiteral("100 98\n110 107\n120 115\n130 128\n140 135")); }},
};

const QString kNames[] = {
    QStringLiteral("کلسترول سرم"),
    QStringLiteral("HDL کلسترول"),
    QStringLiteral("کلسترول HDL"),
    QStringLiteral("Glucose 2"),
    QStringLiteral("2024-A"),
};

} // namespace

TEST(ToolReportReading, EveryToolReportPrintsItsTextsInReadingOrder)
{
    const PdfFonts fonts = ToolReportPdf::loadFonts();
    for (const Tool &tool : kTools) {
        for (const QString &name : kNames) {
            SCOPED_TRACE(std::string(tool.name) + " / " + name.toStdString());
            const std::optional<ToolReport> report = tool.report(name);
            ASSERT_TRUE(report);
            // The typed name as the record's title, its author and the laboratory's name.
            PdfDocument doc = ToolReportPdf::document(*report, name, std::nullopt, name, name, fonts);
            const QList<test::PrintedText> printed = test::printedTexts(doc);

            const test::PrintedText *title = printedAs(printed, QStringLiteral("عنوان: ") + name);
            ASSERT_TRUE(title);
            EXPECT_TRUE(test::printedInOrder(*title, printedPieces({QStringLiteral("عنوان:"), name}, title->text), true));
            EXPECT_TRUE(nameReadsByTheRule(*title, name, title->text.indexOf(QLatin1Char(':'))));

            const test::PrintedText *date = printedStartingWith(printed, QStringLiteral("تاریخ: "));
            ASSERT_TRUE(date);
            const qsizetype author = date->text.indexOf(QStringLiteral("کننده:"));
            ASSERT_GE(author, 0);
            EXPECT_TRUE(test::printedInOrder(*date, printedPieces({QStringLiteral("کننده:"), name}, date->text, author), true, author));
            EXPECT_TRUE(nameReadsByTheRule(*date, name, author));

            const test::PrintedText *lab = printedAs(printed, name);
            ASSERT_TRUE(lab);
            EXPECT_TRUE(nameReadsByTheRule(*lab, name));

            // The tiles: each label and each value reads by its rule.
            for (const ReportPairs &pairs : {report->params, report->results}) {
                for (const auto &[label, value] : pairs) {
                    SCOPED_TRACE(label.toStdString() + ": " + value.toStdString());
                    const test::PrintedText *l = printedAs(printed, label);
                    ASSERT_TRUE(l);
                    EXPECT_TRUE(nameReadsByTheRule(*l, withoutDirectionMarks(label)));
                    if (label == QStringLiteral("کمترین سیگما"))
                        continue;  // a tile of its own: below
                    const test::PrintedText *v = printedAs(printed, value.isEmpty() ? QStringLiteral("-") : value);
                    ASSERT_TRUE(v);
                    if (hasPersian(value)) {
                        EXPECT_TRUE(test::printedInOrder(*v, printedPieces(test::readingPieces(withoutDirectionMarks(value)), v->text), true));
                    }
                }
            }

            // The bias tool's typed test name: in its table cells, and before its sigma in the
            // smallest sigma's value, which reads as a tile reads.
            if (report->title == BiasTeSigmaTabState::reportTitle()) {
                int cells = 0;
                for (const test::PrintedText &p : printed) {
                    if (plainForm(p.text) != plainForm(name))
                        continue;
                    EXPECT_TRUE(nameReadsByTheRule(p, name));
                    ++cells;
                }
                EXPECT_GE(cells, 3);  // the header's laboratory name and the name in both tables
                const test::PrintedText *worst = printedStartingWith(printed, name + QStringLiteral(":"));
                ASSERT_TRUE(worst);
                EXPECT_TRUE(test::printedInOrder(*worst, printedPieces({name, QStringLiteral(":"), QStringLiteral("-")}, worst->text), true));
                EXPECT_TRUE(nameReadsByTheRule(*worst, name));
            }

            // A line joined from parts reads from the right, each part whole.
            if (report->verdict && report->verdict->contains(QChar(kBulletSeparator))) {
                const test::PrintedText *verdict = printedAs(printed, *report->verdict);
                ASSERT_TRUE(verdict);
                QStringList pieces;
                for (const QString &part : plainForm(*report->verdict).split(QStringLiteral(" • "))) {
                    if (!pieces.isEmpty())
                        pieces << QStringLiteral("•");
                    pieces += test::readingPieces(part);
                }
                EXPECT_TRUE(test::printedInOrder(*verdict, printedPieces(pieces, verdict->text), true));
            }

            for (const test::PrintedText &p : printed) {
                EXPECT_TRUE(signsInFront(p));
                EXPECT_TRUE(termsWhole(p));
            }
        }
    }
}

// The marks that keep a typed name whole print nothing a search or a copy would lose: every glyph
// of the document carries its text, and the names are found on the page as typed.
TEST(ToolReportReading, NamesKeptWholeAreFoundAsTyped)
{
    for (const QString &name : {QStringLiteral("2024-A"), QStringLiteral("کلسترول HDL")}) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<ToolReport> report =
            BiasTeSigmaTabState::reportFor({{QStringLiteral("ALT"), "48", "40", "5", "20"}, {name, "48", "20", "5", "20"}});
        ASSERT_TRUE(report);
        const QByteArray bytes = ToolReportPdf::buildNow(*report, name, std::nullopt, QStringLiteral("آزمایشگاه نور"), name);
        EXPECT_EQ(test::glyphsWithoutText(bytes), QStringList());
        test::ReadBack pdf(bytes);
        ASSERT_TRUE(pdf.ok());
        EXPECT_EQ(test::textsNotFound(pdf.text(0), {QStringLiteral("عنوان"), name, QStringLiteral("کمترین سیگما")}), QStringList());
    }
}
