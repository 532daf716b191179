// Where the pieces of a results row stand: each apart from the others and inside the row, for a
// recorder with a long display name, at every width a row may have.
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "features/biochemistry/panel/entry_list_view.h"
#include "support/reading_order.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

EvaluatedPoint point(const QString &recorder, QcVerdict verdict, const QString &rule, bool rejected)
{
    EvaluatedPoint p;
    p.entry.id = 1;
    p.entry.value = 104.5;
    p.entry.enteredAt = 1710912900000;
    p.entry.isRejected = rejected;
    p.entry.recordedBy = recorder;
    p.z = 2.25;
    p.result.verdict = verdict;
    p.result.hits = {WestgardHit{rule, verdict, QStringLiteral("desc"), QString()}};
    return p;
}

TEST(ResultRowLayout, TheVerdictBadgeNeverCoversTheButtons)
{
    test::UiFixture ui;
    AppTheme::apply(AppTheme::light());
    EntryRowDelegate delegate;
    const struct {
        const char *name;
        EvaluatedPoint p;
    } rows[] = {
        {"warning, long recorder", point(QStringLiteral("دکتر ") + QStringLiteral("محمدرضا ").repeated(25), QcVerdict::warning, "1_2s", false)},
        {"reject, long Latin recorder", point(QStringLiteral("Dr. ") + QString(196, QLatin1Char('n')), QcVerdict::reject, "1_3s", true)},
        {"warning, short recorder", point(QStringLiteral("سارا"), QcVerdict::warning, "1_2s", false)},
    };
    for (const auto &r : rows) {
        for (const bool rtl : {true, false}) {
            for (int width = 640; width <= 1100; width += 20) {
                SCOPED_TRACE(std::string(r.name) + (rtl ? ", rtl, " : ", ltr, ") + std::to_string(width));
                delegate.setWide(true);
                const QRect row(0, 0, width, 0);
                const EntryRowDelegate::Layout l = delegate.layout(r.p, QStringLiteral("mg/dL"), row, rtl);
                ASSERT_FALSE(l.verdictBadge.isNull());
                const QRect inside = l.frame;
                const QList<QRect> pieces{l.value, l.time, l.recorder, l.z, l.verdictBadge};
                for (const QRect &piece : pieces) {
                    if (!piece.isNull()) {
                        EXPECT_TRUE(inside.contains(piece));
                    }
                }
                for (std::size_t b = 0; b < l.buttons.size(); ++b) {
                    if (l.buttons[b].isNull())
                        continue;
                    EXPECT_TRUE(inside.contains(l.buttons[b]));
                    for (const QRect &piece : pieces)
                        EXPECT_FALSE(piece.intersects(l.buttons[b])) << "button " << b;
                }
                EXPECT_FALSE(l.verdictBadge.intersects(l.recorder));
                EXPECT_FALSE(l.verdictBadge.intersects(l.z));
                if (!l.notConfirmedBadge.isNull()) {
                    EXPECT_FALSE(l.verdictBadge.intersects(l.notConfirmedBadge));
                }
            }
        }
    }
}

// A narrow row, as the results card of a window from 1000 pixels wide has it, keeps every piece
// apart and inside the row: the recorder's name is cut to the room before the z text, and buttons
// that do not fit after the time and the z text go to the line below.
TEST(ResultRowLayout, ANarrowRowKeepsEveryPieceApart)
{
    test::UiFixture ui;
    AppTheme::apply(AppTheme::light());
    EntryRowDelegate delegate;
    delegate.setWide(false);
    const struct {
        const char *name;
        EvaluatedPoint p;
    } rows[] = {
        {"reject not confirmed, long recorder", point(QStringLiteral("شهرزاد ") + QStringLiteral("رضایی‌نژاد ").repeated(20), QcVerdict::reject, "1_3s", true)},
        {"warning, long Latin recorder", point(QStringLiteral("Dr. ") + QString(196, QLatin1Char('n')), QcVerdict::warning, "1_2s", false)},
        {"accepted, long recorder", point(QStringLiteral("کارشناس ").repeated(25), QcVerdict::accept, "1_2s", false)},
        {"reject, no recorder", point(QString(), QcVerdict::reject, "R_4s", false)},
    };
    for (auto r : rows) {
        if (r.p.result.verdict == QcVerdict::accept)
            r.p.result.hits.clear();
        for (const bool rtl : {true, false}) {
            for (int width = 360; width <= 660; width += 6) {
                SCOPED_TRACE(std::string(r.name) + (rtl ? ", rtl, " : ", ltr, ") + std::to_string(width));
                const EntryRowDelegate::Layout l = delegate.layout(r.p, QStringLiteral("mg/dL"), QRect(0, 0, width, 0), rtl);
                QList<QRect> pieces{l.value, l.time, l.recorderIcon, l.recorder, l.z, l.verdictBadge, l.notConfirmedBadge};
                for (const QRect &b : l.buttons)
                    pieces << b;
                pieces.removeAll(QRect());
                for (qsizetype i = 0; i < pieces.size(); ++i) {
                    EXPECT_TRUE(l.frame.contains(pieces[i])) << i;
                    for (qsizetype j = i + 1; j < pieces.size(); ++j) {
                        const bool recorderBesideIcon = pieces[i] == l.recorderIcon && pieces[j] == l.recorder;
                        const bool underTime = pieces[i] == l.time && (pieces[j] == l.recorderIcon || pieces[j] == l.recorder);
                        if (!recorderBesideIcon && !underTime) {
                            EXPECT_FALSE(pieces[i].intersects(pieces[j])) << i << " and " << j;
                        }
                    }
                }
            }
        }
    }
}

// A recorder's name is cut only where the row's room runs out: a short one is drawn whole at every
// width a row may have, in either direction (the room was once made from a width rounded down, and
// "Dr. رضایی" came out "Dr. رضا…").
TEST(ResultRowLayout, AShortRecorderIsDrawnWhole)
{
    test::UiFixture ui;
    EntryRowDelegate delegate;
    const QFont font = AppTheme::font(TextStyle::bodySmall);
    for (const QString &name : {QStringLiteral("Dr. رضایی"), QStringLiteral("سارا محمدی"), QStringLiteral("Zahra Karimi"),
                                QStringLiteral("دکتر علی\u200cرضا کریمی"), QStringLiteral("Dr. Sara Ahmadi-Nejad")}) {
        const EvaluatedPoint p = point(name, QcVerdict::warning, "1_2s", false);
        for (const bool wide : {true, false}) {
            delegate.setWide(wide);
            for (const bool rtl : {true, false}) {
                // From the width where the name has room beside the buttons.
                for (int width = 520; width <= 1100; width += 10) {
                    const EntryRowDelegate::Layout l = delegate.layout(p, QStringLiteral("mg/dL"), QRect(0, 0, width, 0), rtl);
                    EXPECT_EQ(EntryRowDelegate::shownRecorder(p, font, l.recorder.width()), nameSpan(name))
                        << name.toStdString() << (rtl ? " rtl " : " ltr ") << width;
                }
            }
        }
    }
}

// A recorder's long name cut in its place keeps its "…" at the end of the name as it reads: at the
// right of a Latin name, at the left of a Persian one, also one that begins with a Latin word.
TEST(ResultRowLayout, ACutRecorderKeepsItsEllipsisAtTheNamesEnd)
{
    test::UiFixture ui;
    EntryRowDelegate delegate;
    const QFont font = AppTheme::font(TextStyle::bodySmall);
    const QString ellipsis(QChar(0x2026));
    for (const test::CutNameCase &c : test::cutNameCases()) {
        const EvaluatedPoint p = point(c.name, QcVerdict::warning, "1_2s", false);
        const EntryRowDelegate::Layout l = delegate.layout(p, QStringLiteral("mg/dL"), QRect(0, 0, 800, 0), true);
        const QString shown = EntryRowDelegate::shownRecorder(p, font, l.recorder.width());
        ASSERT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
        EXPECT_TRUE(test::readsInOrder(shown, {c.firstWord, ellipsis}, c.rightToLeft, Qt::RightToLeft, font))
            << shown.toStdString();
    }
}

} // namespace
} // namespace qc
