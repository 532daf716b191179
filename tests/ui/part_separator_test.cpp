// A separator between the parts of a line is never taken for a digit: a bullet beside a digit reads
// as the Persian zero and a bar as the Persian one. Judged where the text layout puts the glyphs.

#include "core/database/sqlite.h"
#include "core/pdf/pdf_text.h"
#include "core/utils/text.h"
#include "features/biochemistry/biochem_page_state.h"
#include "features/capa/capa_page_state.h"
#include "features/capa/resolve_dialog.h"
#include "features/dashboard/dashboard_page_state.h"
#include "features/reports/reports_page_state.h"
#include "features/validation/tools/bias_te_sigma_tab.h"
#include "features/validation/tools/elisa_tab.h"

#include <QFont>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTextOption>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace qc;

namespace {

constexpr int kPixelSize = 20;

QFont appFont()
{
    QFont f(QStringLiteral("Vazirmatn"));
    f.setPixelSize(kPixelSize);
    return f;
}

bool isSeparator(QChar c)
{
    return c == QChar(kBulletSeparator) || c == QChar(kBarSeparator);
}

// The narrowest horizontal gap, on the laid out line, between the ink of a separator and the ink
// of a digit (infinity when no digit stands on the line).
double narrowestGapToADigit(const QString &text)
{
    // Qt::LayoutDirectionAuto takes the paragraph's direction from its first strong letter, as
    // labels and text documents do; without it a Persian line would be laid out left to right and
    // the glyphs would stand elsewhere.
    QTextLayout layout(text, appFont());
    QTextOption option;
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // One line, far wider than any case and with no wrapping, so every glyph sits on the same
    // baseline and the gaps compare along a single horizontal axis.
    layout.createLine().setLineWidth(100000);
    layout.endLayout();
    // Ink of the one character at index i: the union of the bounding rectangles of every glyph run
    // Qt gives for that single character; with no run it stays a null rectangle.
    const auto ink = [&](qsizetype i) {
        QRectF r;
        for (const QGlyphRun &run : layout.glyphRuns(int(i), 1))
            r |= run.boundingRect();
        return r;
    };
    // Stays infinity when the text holds no separator or no digit, which is why the test asserts
    // both are present before it measures.
    double narrowest = std::numeric_limits<double>::infinity();
    // Every separator is paired with every digit on the line, not only its neighbours, so the
    // smallest distance wins wherever the layout has moved the pieces.
    for (qsizetype s = 0; s < text.size(); ++s) {
        if (!isSeparator(text[s]))
            continue;
        const QRectF sep = ink(s);
        for (qsizetype d = 0; d < text.size(); ++d) {
            if (!text[d].isDigit())
                continue;
            const QRectF digit = ink(d);
            // Distance on whichever side the digit stands. Separator ink at 100–106 and digit ink
            // at 110–120 gives 110 − 106 = 4; digit ink at 80–95 gives 100 − 95 = 5; overlapping
            // ink such as a digit at 104–114 gives 100 − 114 = −14, negative, which fails any
            // limit.
            const double gap = digit.left() >= sep.right() ? digit.left() - sep.right() : sep.left() - digit.right();
            narrowest = std::min(narrowest, gap);
        }
    }
    return narrowest;
}

// Builds a database row from literal pairs so the page-state helpers can be fed without a
// database; keys are Latin-1 column names.
sqlite::Row row(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    sqlite::Row r;
    for (const auto &[k, v] : values)
        r.insert(QString::fromLatin1(k), v);
    return r;
}

// Fixed creation and start times keep the lot's label text identical on every run.
ControlLot lot(const QString &number)
{
    ControlLot l;
    l.lotNumber = number;
    l.createdAt = 1'700'000'000'000;
    l.startDate = 1'700'000'000'000;
    return l;
}

// Yields an empty string when the tool gives no report or no verdict; the separator assertion then
// fails with the case's name instead of measuring nothing.
QString elisaVerdict()
{
    const auto report = ElisaTabState::reportFor({QStringLiteral("1.02 1.05 0.98 1.01 1.03"), QStringLiteral("2"),
                                                  QStringLiteral("2.0 1.03 0.52 0.24 0.09")});
    return report && report->verdict ? *report->verdict : QString();
}

} // namespace

// Beside a digit the gap keeps a digit's width on both sides of the separator, on screen and in
// print (where the numbers between Persian words turn into Persian digits).
TEST(PartSeparator, NeverTouchesADigitOnTheLaidOutLine)
{
    // Each line is built by a function at loop time, so a failing builder is reported under its
    // own case name.
    struct Case {
        const char *what;
        std::function<QString()> line;
    };
    const Case cases[] = {
        {"ELISA verdict", [] { return elisaVerdict(); }},
        {"printed ELISA verdict", [] { return pdfFa(elisaVerdict()); }},
        {"bias headline as the saved record shows it", [] {
             // value_or(ToolReport{}) gives an empty headline if the tool rejects its input, which
             // the separator assertion then catches.
             return withVisibleSeparators(BiasTeSigmaTabState::reportFor({{"Glucose", "96.4", "92.1", "2.3", "10"},
                                                                          {"Cholesterol", "198", "200", "1.5", "10"},
                                                                          {"ALT", "48", "40", "5", "20"}})
                                              .value_or(ToolReport{})
                                              .headline);
         }},
        {"printed bias headline", [] { return pdfFa(joinedParts({QStringLiteral("4 تست"), QStringLiteral("2 قابل قبول")})); }},
        {"repeatability headline", [] { return joinedParts({QStringLiteral("n=20"), QStringLiteral("CV=1.85%")}); }},
        {"Latin headline inside a Persian record line",
         [] { return rtlLine(joinedParts({QStringLiteral("سارا"), userSentence(withVisibleSeparators(QStringLiteral("r=0.9990 • Slope=1.020")))})); }},
        {"stored Persian headline inside a record line",
         [] { return rtlLine(joinedParts({QStringLiteral("1403/01/22 09:05"), userSentence(withVisibleSeparators(QStringLiteral("4 تست • 2 قابل قبول")))})); }},
        {"dashboard date line", [] { return DashboardPageState::dateLine(1'700'000'000'000); }},
        {"lot of the reports page", [] { return ReportsPageState::lotLabel(lot(QStringLiteral("100"))); }},
        {"lot chip of a Latin lot ending in a digit", [] { return BiochemPageState::lotChipLabel(lot(QStringLiteral("L-100"))); }},
        {"open violation line", [] {
             // The rule, lot and time are digits-bearing values, so the separator beside them must
             // be widened; the next case drops probable_error to check the line without that part.
             return CapaPageState::violationDetail(row({{"rule", QStringLiteral("1_3s")},
                                                        {"probable_error", QStringLiteral("خطای تصادفی")},
                                                        {"lot_number", QStringLiteral("12")},
                                                        {"entered_at", qint64(1'700'000'000'000)}}));
         }},
        {"open violation line without a probable error", [] {
             return CapaPageState::violationDetail(row({{"rule", QStringLiteral("2_2s")}, {"lot_number", QStringLiteral("7")},
                                                        {"entered_at", qint64(1'700'000'000'000)}}));
         }},
        {"corrective action context", [] {
             return ResolveDialog::dialogContext(row({{"material_name", QStringLiteral("Control 2")},
                                                      {"analyte_name", QStringLiteral("Glu")},
                                                      {"lot_number", QStringLiteral("L1")},
                                                      {"value", 107.0}}));
         }},
        {"printed section title", [] {
             // Passing kBarSeparator joins with the bar instead of the bullet, so both separators
             // are measured in print.
             return pdfFa(joinedParts({QStringLiteral("سرم کنترل - سطح 1"), QStringLiteral("لات 123"), QStringLiteral("تست ALT")},
                                      kBarSeparator));
         }},
    };
    // A plain space leaves about a quarter of the type's size between the two glyphs.
    const double least = 0.4 * kPixelSize;
    // The threshold is 0.4 × 20 = 8 pixels, above the quarter-size gap (about 5 pixels) a plain
    // space leaves.
    for (const Case &c : cases) {
        const QString text = c.line();
        // Without a separator and a digit the measure returns infinity and the EXPECT_GE below
        // would pass for any text, so both are required first.
        ASSERT_TRUE(std::any_of(text.cbegin(), text.cend(), isSeparator)) << c.what << ": " << text.toStdString();
        ASSERT_TRUE(std::any_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isDigit(); })) << c.what;
        EXPECT_GE(narrowestGapToADigit(text), least) << c.what << ": " << text.toStdString();
    }
}

// The old joins would fail the measure above, so the measure tells them apart.
TEST(PartSeparator, APlainSpaceBesideADigitIsTooNarrow)
{
    // The counterpart check: a plain-space join beside digits measures under 8 pixels, showing the
    // limit separates the widened joins from plain ones.
    EXPECT_LT(narrowestGapToADigit(pdfFa(QStringLiteral("CV برابر 2.54% و بیشتر از حد مجاز • 1 رقت از 5 رقت"))), 0.4 * kPixelSize);
    EXPECT_LT(narrowestGapToADigit(QStringLiteral("لات 123 | تست ALT")), 0.4 * kPixelSize);
}

// Where no digit stands beside it, the separator is the program's own " • " or " | ", as the
// screens write it; every part is kept, an empty one too.
TEST(PartSeparator, KeepsThePlainSeparatorAwayFromDigits)
{
    struct Case {
        const char *what;
        QString shown, expected;
    };
    // Only company and level are set; the subtitle is expected to join them with the plain bullet
    // because neither part touches a digit at the separator.
    ControlMaterial m;
    m.company = QStringLiteral("Roche");
    m.level = QStringLiteral("2");
    const Case cases[] = {
        {"material subtitle", withoutDirectionMarks(BiochemPageState::materialSubtitle(m)), QStringLiteral("Roche • سطح 2")},
        {"two Persian clauses", joinedParts({QStringLiteral("دقت قابل قبول"), QStringLiteral("خطی‌بودن قابل قبول")}),
         QStringLiteral("دقت قابل قبول • خطی‌بودن قابل قبول")},
        {"a percent sign is not a digit", joinedParts({QStringLiteral("CV=2.54%"), QStringLiteral("Recovery")}),
         QStringLiteral("CV=2.54% • Recovery")},
        {"a digit inside a word is not at its edge", joinedParts({QStringLiteral("B12a"), QStringLiteral("x")}, kBarSeparator),
         QStringLiteral("B12a | x")},
        {"an empty part", joinedParts({QStringLiteral("قانون"), QString(), QStringLiteral("لات")}, kBarSeparator),
         QStringLiteral("قانون |  | لات")},
        {"a digit beside it widens both gaps", joinedParts({QStringLiteral("لات 12"), QStringLiteral("تست")}, kBarSeparator),
         QStringLiteral("لات 12\u2007|\u2007تست")},
        {"a number at the start of a Latin run inside a Persian part",
         joinedParts({QStringLiteral("قانون ") + ltrSpan(QStringLiteral("1-3s")), QStringLiteral("لات")}, kBarSeparator),
         QStringLiteral("قانون ") + ltrSpan(QStringLiteral("1-3s")) + QStringLiteral("\u2007|\u2007لات")},
        {"a stored line is gapped where a digit stands",
         withVisibleSeparators(QStringLiteral("n=20 • CV=1.85% • Recovery")), QStringLiteral("n=20\u2007•\u2007CV=1.85% • Recovery")},
        {"a gapped line stays as it is", withVisibleSeparators(QStringLiteral("n=20\u2007•\u2007CV=1.85%")),
         QStringLiteral("n=20\u2007•\u2007CV=1.85%")},
        {"a stored line keeps the plain separators", plainJoinedParts({QStringLiteral("n=20"), QStringLiteral("CV=1.85%")}),
         QStringLiteral("n=20 • CV=1.85%")},
    };
    // The marks that set each part's direction are judged by the reading-order tests.
    for (const Case &c : cases)
        EXPECT_EQ(withoutDirectionMarks(c.shown), withoutDirectionMarks(c.expected)) << c.what;
    // Stripping direction marks leaves the stored join unchanged only when it holds none, so
    // equality proves plainJoinedParts writes no marks into saved text.
    EXPECT_EQ(plainJoinedParts({QStringLiteral("t=7.216"), QStringLiteral("t بحرانی=2.26")}),
              withoutDirectionMarks(plainJoinedParts({QStringLiteral("t=7.216"), QStringLiteral("t بحرانی=2.26")})))
        << "a stored line holds no marks";
}
