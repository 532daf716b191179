#include "features/biochemistry/panel/analyte_detail_state.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace qc;

namespace {

AnalyteQc series(double cv, std::optional<double> target, double mean = 100.0)
{
    AnalyteQc qc;
    qc.stats.n = 20;
    qc.stats.mean = mean;
    qc.stats.sd = 2.0;
    qc.stats.cv = cv;
    LotProfile p;
    p.mean = mean;
    p.sd = 2.0;
    p.target = target;
    qc.profile = p;
    qc.hasProfile = true;
    return qc;
}

const StatTile *tile(const QList<StatTile> &tiles, const QString &key)
{
    for (const StatTile &t : tiles)
        if (t.key == key)
            return &t;
    return nullptr;
}

EvaluatedPoint point(qint64 id, QcVerdict verdict, std::optional<QString> action = std::nullopt)
{
    EvaluatedPoint p;
    p.entry.id = id;
    p.entry.correctiveAction = action;
    p.result.verdict = verdict;
    return p;
}

} // namespace

TEST(StatTiles, ColoursAndTheTilesThatAppear)
{
    const QColor green(0x22, 0xC5, 0x5E), red(0xEF, 0x44, 0x44), amber(0xF5, 0x9E, 0x0B);
    Analyte a;
    a.acceptableCv = 5.0;
    a.tea = 10.0;

    // CV exactly at the limit is green; sigma (10 - 0) / 2.5 = 4.0 is green.
    auto tiles = AnalyteDetailState::statTiles(series(5.0, 100.0), a);
    EXPECT_EQ(tile(tiles, "cv")->color, green);
    EXPECT_EQ(tile(tiles, "cv")->label, QStringLiteral("CV% داده\u200cها (مجاز 5.0)"));
    EXPECT_EQ(tile(tiles, "cv")->value, QStringLiteral("5.00٪"));
    EXPECT_EQ(tile(tiles, "count")->label, QStringLiteral("تعداد داده"));
    EXPECT_FALSE(tile(tiles, "excluded"));
    tiles = AnalyteDetailState::statTiles(series(2.5, 100.0), a);
    ASSERT_TRUE(tile(tiles, "sigma"));
    EXPECT_EQ(tile(tiles, "sigma")->value, QStringLiteral("4.0"));
    EXPECT_EQ(tile(tiles, "sigma")->color, green);
    EXPECT_EQ(tile(tiles, "bias")->value, QStringLiteral("0.0٪"));

    tiles = AnalyteDetailState::statTiles(series(5.01, 100.0), a);
    EXPECT_EQ(tile(tiles, "cv")->color, red);
    EXPECT_EQ(tile(tiles, "sigma")->color, amber); // 10 / 5.01 < 4

    // A target of 0 gives bias 0 and sigma TEa / CV.
    tiles = AnalyteDetailState::statTiles(series(2.0, 0.0), a);
    EXPECT_EQ(tile(tiles, "bias")->value, QStringLiteral("0.0٪"));
    EXPECT_EQ(tile(tiles, "sigma")->value, QStringLiteral("5.0"));

    // No TEa, no target, or a CV of 0: neither sigma nor bias.
    Analyte noTea;
    EXPECT_FALSE(tile(AnalyteDetailState::statTiles(series(2.0, 100.0), noTea), "sigma"));
    EXPECT_FALSE(tile(AnalyteDetailState::statTiles(series(2.0, std::nullopt), a), "sigma"));
    EXPECT_FALSE(tile(AnalyteDetailState::statTiles(series(0.0, 100.0), a), "bias"));
    // Without an acceptable CV the CV tile keeps the default colour and its short label.
    EXPECT_EQ(tile(AnalyteDetailState::statTiles(series(9.0, 100.0), noTea), "cv")->label, QStringLiteral("CV% داده\u200cها"));
}

// Forty results whose own mean and SD differ from the lot profile's 95 / 3: the tiles name the
// profile's mean and SD as the target's and show the data's own mean, SD and CV beside them under
// the data's names, in the tiles' order. A series without an included value shows "-", never a 0
// that reads as a measurement; one value has a mean but no SD or CV, and no green CV.
TEST(StatTiles, TheTargetsAndTheDatasFiguresAreNamedAndTooFewValuesReadADash)
{
    QList<double> forty;
    for (int i = 0; i < 40; ++i)
        forty << 95.0 + ((i * 7) % 11 - 5) * 1.1 + (i % 3) * 0.4;
    const StatResult data = Stats::compute(forty);
    ASSERT_GT(std::abs(data.mean - 95.0), 0.005);
    ASSERT_GT(std::abs(data.sd - 3.0), 0.005);
    const auto entriesOf = [](const QList<double> &values) {
        std::vector<Entry> entries;
        for (int i = 0; i < values.size(); ++i) {
            Entry e;
            e.id = i + 1;
            e.value = values[i];
            e.enteredAt = 1'700'000'000'000 + qint64(i) * 60'000;
            entries.push_back(e);
        }
        return entries;
    };
    LotProfile profile;
    profile.id = 1;
    profile.mean = 95.0;
    profile.sd = 3.0;
    Analyte a;
    a.name = QStringLiteral("ALT");
    a.acceptableCv = 5.0;
    const QColor primary(0x25, 0x63, 0xEB), green(0x22, 0xC5, 0x5E);
    const auto fixed2 = [](double v) { return QString::number(v, 'f', 2); };
    const QString dataMean = QStringLiteral("میانگین داده\u200cها"), dataSd = QStringLiteral("انحراف معیار داده\u200cها"),
                  cvLimit = QStringLiteral("CV% داده\u200cها (مجاز 5.0)");
    using Tiles = QList<std::pair<QString, QString>>;  // label, value from the count on
    const Tiles targetTiles{{QStringLiteral("میانگین هدف"), QStringLiteral("95.00")},
                            {QStringLiteral("انحراف معیار هدف"), QStringLiteral("3.00")}};

    struct Case {
        const char *name;
        std::optional<LotProfile> profile;
        QList<double> values;
        Tiles tiles;
        QColor cvColor;
    } cases[] = {
        {"a profile unlike the data", profile, forty,
         targetTiles + Tiles{{dataMean, fixed2(data.mean)}, {dataSd, fixed2(data.sd)},
                             {cvLimit, fixed2(data.cv) + QStringLiteral("٪")}, {QStringLiteral("کمینه"), fixed2(data.min)},
                             {QStringLiteral("بیشینه"), fixed2(data.max)}},
         green},
        {"no profile yet", std::nullopt, forty,
         Tiles{{dataMean, fixed2(data.mean)}, {dataSd, fixed2(data.sd)}, {cvLimit, fixed2(data.cv) + QStringLiteral("٪")},
               {QStringLiteral("کمینه"), fixed2(data.min)}, {QStringLiteral("بیشینه"), fixed2(data.max)}},
         green},
        {"a profile without results", profile, {},
         targetTiles + Tiles{{dataMean, "-"}, {dataSd, "-"}, {cvLimit, "-"}, {QStringLiteral("کمینه"), "-"},
                             {QStringLiteral("بیشینه"), "-"}},
         primary},
        {"one result: a mean, no spread", profile, {96.5},
         targetTiles + Tiles{{dataMean, "96.50"}, {dataSd, "-"}, {cvLimit, "-"}, {QStringLiteral("کمینه"), "96.50"},
                             {QStringLiteral("بیشینه"), "96.50"}},
         primary},
        {"neither", std::nullopt, {},
         Tiles{{dataMean, "-"}, {dataSd, "-"}, {cvLimit, "-"}, {QStringLiteral("کمینه"), "-"}, {QStringLiteral("بیشینه"), "-"}},
         primary},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<StatTile> tiles =
            AnalyteDetailState::statTiles(BiochemService::buildQc(a, c.profile, entriesOf(c.values)), a);
        Tiles shown;
        for (const StatTile &t : tiles.mid(1))
            shown << std::pair{t.label, t.value};
        EXPECT_EQ(shown, c.tiles);
        EXPECT_EQ(tile(tiles, "cv")->color, c.cvColor);  // no CV, so neither within nor beyond the limit
    }
}

// The allowed CV reads as the limit the colour compares with: 2.25 is "2.25", so a CV of 2.26
// is red beside "2.25", not beside "2.3"; a CV of 0.0042 keeps its digits.
TEST(StatTiles, TheAllowedCvReadsAsTheLimitThatIsCompared)
{
    const QColor green(0x22, 0xC5, 0x5E), red(0xEF, 0x44, 0x44);
    const struct {
        double limit;
        double cv;
        const char *label;
        const char *value;
        QColor color;
    } cases[] = {
        {2.25, 2.26, "CV% داده\u200cها (مجاز 2.25)", "2.26٪", red},
        {2.25, 2.25, "CV% داده\u200cها (مجاز 2.25)", "2.25٪", green},
        {2.25, 2.254, "CV% داده\u200cها (مجاز 2.25)", "2.254٪", red},  // never a red "2.25" beside "2.25"
        {5.0, 5.0, "CV% داده\u200cها (مجاز 5.0)", "5.00٪", green},
        {0.1, 0.0042, "CV% داده\u200cها (مجاز 0.1)", "0.0042٪", green},
        {3.333, 3.34, "CV% داده\u200cها (مجاز 3.333)", "3.34٪", red},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Analyte a;
        a.acceptableCv = c.limit;
        const QList<StatTile> tiles = AnalyteDetailState::statTiles(series(c.cv, std::nullopt), a);
        EXPECT_EQ(tile(tiles, "cv")->label, QString::fromUtf8(c.label));
        EXPECT_EQ(tile(tiles, "cv")->value, QString::fromUtf8(c.value));
        EXPECT_EQ(tile(tiles, "cv")->color, c.color);
    }
}

TEST(StatTiles, FiguresThatCannotBePrintedReadADash)
{
    // Statistics over values stored by an older version (1e300): an infinite SD and CV, a
    // maximum of 301 digits. No tile prints "inf" or a run of digits.
    Analyte a;
    a.acceptableCv = 5.0;
    a.tea = 10.0;
    AnalyteQc qc = series(std::numeric_limits<double>::infinity(), 100.0);
    qc.profile.reset();
    qc.hasProfile = false;
    qc.stats.mean = 3.3e299;
    qc.stats.sd = std::numeric_limits<double>::infinity();
    qc.stats.min = 99.0;
    qc.stats.max = 1e300;
    const QList<StatTile> tiles = AnalyteDetailState::statTiles(qc, a);
    EXPECT_EQ(tile(tiles, "mean")->value, QStringLiteral("-"));
    EXPECT_EQ(tile(tiles, "sd")->value, QStringLiteral("-"));
    EXPECT_EQ(tile(tiles, "cv")->value, QStringLiteral("-"));
    EXPECT_EQ(tile(tiles, "min")->value, QStringLiteral("99.00"));
    EXPECT_EQ(tile(tiles, "max")->value, QStringLiteral("-"));
}

TEST(PendingTarget, TheNewestRejectedResultWithoutAnAction)
{
    AnalyteQc qc;
    qc.points = {point(1, QcVerdict::reject), point(2, QcVerdict::reject, QStringLiteral("done")),
                 point(3, QcVerdict::warning), point(4, QcVerdict::reject, QStringLiteral("   "))};
    EXPECT_EQ(AnalyteDetailState::pendingTarget(qc)->entry.id, 4); // blanks are no action
    qc.points.pointToChange(qc.points.size() - 1).entry.correctiveAction = QStringLiteral("x");
    EXPECT_EQ(AnalyteDetailState::pendingTarget(qc)->entry.id, 1);
    qc.points.pointToChange(0).entry.correctiveAction = QStringLiteral("y");
    EXPECT_FALSE(AnalyteDetailState::pendingTarget(qc));
}

TEST(DistinctHits, TheFirstHitOfEachRuleInOrder)
{
    AnalyteQc qc;
    EvaluatedPoint a = point(1, QcVerdict::warning), b = point(2, QcVerdict::reject), c = point(3, QcVerdict::reject);
    a.result.hits = {Westgard::h1_2s()};
    b.result.hits = {Westgard::h1_2s(), Westgard::h2_2s(Westgard::above)};
    c.result.hits = {Westgard::h1_2s(), Westgard::h2_2s(Westgard::above)};
    qc.points = {a, b, c};
    const QList<WestgardHit> all = AnalyteDetailState::allHits(qc);
    EXPECT_EQ(all.size(), 5);
    const QList<WestgardHit> distinct = AnalyteDetailState::distinctHits(all);
    ASSERT_EQ(distinct.size(), 2);
    EXPECT_EQ(distinct[0].rule, QStringLiteral("1_2s"));
    EXPECT_EQ(distinct[1].rule, QStringLiteral("2_2s"));
}

// The violations card's one pass gives what the list of every hit gives: their number, the
// first hit of each rule, whether any result was rejected; and the excluded count the tiles
// show follows results marked in place as well as results added.
TEST(HitSummary, MatchesEveryHitListedAndCounted)
{
    QRandomGenerator rng(77);
    const QStringList rules{"1_2s", "1_3s", "2_2s", "R_4s", "4_1s", "10x"};
    AnalyteQc qc;
    for (int i = 0; i < 400; ++i) {
        EvaluatedPoint p = point(i + 1, QcVerdict::accept);
        p.entry.isRejected = rng.bounded(7) == 0;
        for (quint32 k = rng.bounded(3); k > 0; --k) {
            WestgardHit h;
            h.rule = rules[int(rng.bounded(quint32(rules.size())))];
            h.verdict = rng.bounded(2) ? QcVerdict::reject : QcVerdict::warning;
            h.description = QStringLiteral("point %1").arg(i);
            p.result.hits << h;
            if (h.verdict == QcVerdict::reject)
                p.result.verdict = QcVerdict::reject;
            else if (p.result.verdict == QcVerdict::accept)
                p.result.verdict = QcVerdict::warning;
        }
        qc.points.append(p);
        if (i % 50 == 0)
            qc.points.pointToChange(i / 2).entry.isRejected = !qc.points.at(i / 2).entry.isRejected;

        const AnalyteDetailState::HitSummary summary = AnalyteDetailState::hitSummary(qc);
        const QList<WestgardHit> all = AnalyteDetailState::allHits(qc);
        ASSERT_EQ(summary.count, all.size()) << i;
        const QList<WestgardHit> distinct = AnalyteDetailState::distinctHits(all);
        ASSERT_EQ(summary.distinct.size(), distinct.size()) << i;
        for (qsizetype k = 0; k < distinct.size(); ++k) {
            EXPECT_EQ(summary.distinct[k].rule, distinct[k].rule) << i;
            EXPECT_EQ(summary.distinct[k].description, distinct[k].description) << i;
            EXPECT_EQ(summary.distinct[k].verdict, distinct[k].verdict) << i;
        }
        EXPECT_EQ(summary.anyReject, std::any_of(qc.points.begin(), qc.points.end(), [](const EvaluatedPoint &e) {
                      return e.result.verdict == QcVerdict::reject;
                  })) << i;
        EXPECT_EQ(qc.excludedCount(), std::count_if(qc.points.begin(), qc.points.end(), [](const EvaluatedPoint &e) {
                      return e.entry.isRejected;
                  })) << i;
    }
}
