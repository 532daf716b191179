#include "features/biochemistry/evaluated_series.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

using namespace qc;

namespace {

EvaluatedPoint point(qint64 id, double value, bool rejected)
{
    EvaluatedPoint p;
    p.entry.id = id;
    p.entry.value = value;
    p.entry.isRejected = rejected;
    p.entry.recordedBy = QStringLiteral("Sara");
    p.z = value / 10.0;
    return p;
}

QString describe(const EvaluatedSeries &s)
{
    QStringList out;
    for (const EvaluatedPoint &p : s)
        out << QStringLiteral("%1:%2:%3:%4")
                   .arg(p.entry.id)
                   .arg(p.entry.value, 0, 'g', 17)
                   .arg(p.entry.isRejected)
                   .arg(p.entry.correctiveAction.value_or(QStringLiteral("-")));
    return out.join(QLatin1Char(' '));
}

QString describe(const QList<EvaluatedPoint> &l)
{
    return describe(EvaluatedSeries(l));
}

std::vector<double> includedOf(const QList<EvaluatedPoint> &l)
{
    std::vector<double> out;
    for (const EvaluatedPoint &p : l)
        if (!p.entry.isRejected)
            out.push_back(p.entry.value);
    return out;
}

} // namespace

// Copies of one series share its store: adding to one copy (from the store's end or from a
// shorter copy), changing a point of one, moving one away or clearing it never shows in any
// other copy, and each copy's included values are the values of its own points that count.
// Every copy is checked against a plain list that went through the same steps.
TEST(EvaluatedSeries, CopiesStayIndependentThroughAddsChangesAndMoves)
{
    QRandomGenerator rng(20261216);
    std::vector<EvaluatedSeries> series(5);
    std::vector<QList<EvaluatedPoint>> model(5);
    // Views of included values held over later steps, with the values they showed when taken.
    std::vector<std::pair<EvaluatedSeries::IncludedValues, std::vector<double>>> held;
    qint64 nextId = 1;
    for (int step = 0; step < 4000; ++step) {
        const int a = int(rng.bounded(5));
        const int b = int(rng.bounded(5));
        const int op = int(rng.bounded(100));
        if (op < 55) {
            // Some values are repeated exactly, a few are not finite.
            double value = double(rng.bounded(200)) / 4.0;
            if (rng.bounded(50) == 0)
                value = rng.bounded(2) ? qQNaN() : qInf();
            const EvaluatedPoint p = point(nextId++, value, rng.bounded(5) == 0);
            series[a].append(p);
            model[a].append(p);
        } else if (op < 75) {
            series[a] = series[b];
            model[a] = model[b];
        } else if (op < 85 && !model[a].isEmpty()) {
            // A change in place: the value, the flag or the action of one point.
            const qsizetype i = qsizetype(rng.bounded(quint32(model[a].size())));
            const int what = int(rng.bounded(3));
            auto change = [&](EvaluatedPoint &p) {
                if (what == 0)
                    p.entry.value += 1.5;
                else if (what == 1)
                    p.entry.isRejected = !p.entry.isRejected;
                else
                    p.entry.correctiveAction = QStringLiteral("step %1").arg(step);
            };
            change(series[a].pointToChange(i));
            change(model[a][i]);
        } else if (op < 90 && a != b) {
            series[a] = std::move(series[b]);
            model[a] = std::move(model[b]);
            model[b].clear();
            EXPECT_TRUE(series[b].isEmpty()) << "step " << step;
        } else if (op < 92) {
            series[a].clear();
            model[a].clear();
        } else if (op < 96) {
            // A copy that lives only for this step, extended and dropped.
            EvaluatedSeries brief = series[a];
            brief.append(point(nextId++, 1.0, false));
            ASSERT_EQ(brief.size(), model[a].size() + 1) << "step " << step;
        } else if (std::optional<EvaluatedSeries::IncludedValues> view = series[a].includedValues()) {
            held.emplace_back(*view, std::vector<double>(view->begin(), view->end()));
            if (held.size() > 8)
                held.erase(held.begin());
        }
        for (const auto &[view, shown] : held)
            ASSERT_TRUE(std::equal(view.begin(), view.end(), shown.begin(), shown.end(), [](double x, double y) {
                return std::memcmp(&x, &y, sizeof x) == 0;
            })) << "step " << step << ": a held view changed";
        for (int k = 0; k < 5; ++k) {
            ASSERT_EQ(series[k].size(), model[k].size()) << "step " << step << " copy " << k;
            ASSERT_EQ(describe(series[k]).toStdString(), describe(model[k]).toStdString()) << "step " << step << " copy " << k;
            const std::optional<EvaluatedSeries::IncludedValues> included = series[k].includedValues();
            if (included) {
                const std::vector<double> expected = includedOf(model[k]);
                ASSERT_EQ(included->size(), expected.size()) << "step " << step << " copy " << k;
                // Compared bit for bit, so that a NaN in its place counts as equal.
                ASSERT_TRUE(std::equal(included->begin(), included->end(), expected.begin(), [](double x, double y) {
                    return std::memcmp(&x, &y, sizeof x) == 0;
                })) << "step " << step << " copy " << k;
            }
        }
    }
}

// Reading never copies a series: every read, also on a series that is not const, leaves it sharing
// its store with the copy it came from. Only a change asked for by name gives it a store of its own.
TEST(EvaluatedSeries, ReadingAPointCopiesNothing)
{
    const EvaluatedSeries original{point(1, 10, false), point(2, 20, true), point(3, 30, false)};
    auto shared = [](const EvaluatedSeries &a, const EvaluatedSeries &b) { return a.startsWith(b) && b.startsWith(a); };
    const struct {
        const char *what;
        std::function<qint64(EvaluatedSeries &)> read;
    } reads[] = {
        {"by index", [](EvaluatedSeries &s) { return s[1].entry.id; }},
        {"first", [](EvaluatedSeries &s) { return s.first().entry.id; }},
        {"last", [](EvaluatedSeries &s) { return s.last().entry.id; }},
        {"front", [](EvaluatedSeries &s) { return s.front().entry.id; }},
        {"back", [](EvaluatedSeries &s) { return s.back().entry.id; }},
        {"a loop", [](EvaluatedSeries &s) { qint64 sum = 0; for (const EvaluatedPoint &p : s) sum += p.entry.id; return sum; }},
        {"the included values", [](EvaluatedSeries &s) { return qint64(s.includedValues()->size()); }},
    };
    for (const auto &r : reads) {
        EvaluatedSeries copy = original;
        r.read(copy);
        EXPECT_TRUE(shared(copy, original)) << r.what;
    }
    EvaluatedSeries changed = original;
    changed.pointToChange(1).entry.value = 25;
    EXPECT_FALSE(shared(changed, original));
    EXPECT_EQ(original.at(1).entry.value, 20);
    EXPECT_EQ(changed.at(1).entry.value, 25);
}

// A view of the included values stays whole and unchanged after whatever the copies of its series
// do next: grow the store past its room, cut it back and grow it again, change it, drop it.
TEST(EvaluatedSeries, AHeldViewOfIncludedValuesOutlivesChangesThroughOtherCopies)
{
    auto series = [](int n) {
        EvaluatedSeries s;
        for (int i = 0; i < n; ++i)
            s.append(point(i + 1, i, i % 4 == 3));
        return s;
    };
    const struct {
        const char *what;
        std::function<void(EvaluatedSeries &)> after; // given a copy of the series viewed
    } cases[] = {
        {"another copy grows the store", [](EvaluatedSeries &other) {
             for (int i = 0; i < 5000; ++i)
                 other.append(point(1000 + i, -i, false));
         }},
        {"a point changes in place", [](EvaluatedSeries &other) { other.pointToChange(0).entry.value = -7; other.append(point(9, 1, false)); }},
        {"the series is cleared", [](EvaluatedSeries &other) { other.clear(); }},
    };
    for (const auto &c : cases) {
        EvaluatedSeries viewed = series(40);
        std::optional<EvaluatedSeries::IncludedValues> view = viewed.includedValues();
        ASSERT_TRUE(view) << c.what;
        const std::vector<double> shown(view->begin(), view->end());
        ASSERT_EQ(shown.size(), 30u) << c.what;
        EvaluatedSeries other = viewed;
        viewed = EvaluatedSeries();
        c.after(other);
        EXPECT_EQ(std::vector<double>(view->begin(), view->end()), shown) << c.what;
    }
    // The store cut back and grown again: a copy of 10 under a viewed copy of 15 in one store.
    EvaluatedSeries ten = series(10);
    EvaluatedSeries fifteen = ten;
    for (int i = 0; i < 5; ++i)
        fifteen.append(point(100 + i, 50 + i, false));
    const EvaluatedSeries::IncludedValues view = *fifteen.includedValues();
    const std::vector<double> shown(view.begin(), view.end());
    fifteen = EvaluatedSeries();
    for (int i = 0; i < 5; ++i)
        ten.append(point(200 + i, -50 - i, false)); // cuts the store back to ten, then grows it
    EXPECT_EQ(std::vector<double>(view.begin(), view.end()), shown);
    EXPECT_EQ(ten.includedValues()->size(), 8 + 5);
}

// What a series is after an add that follows a change in place: its included values are
// known again (the statistics of a long series need not be gathered from its points).
TEST(EvaluatedSeries, AnAddAfterAChangeKnowsTheIncludedValuesAgain)
{
    EvaluatedSeries s{point(1, 10, false), point(2, 20, true), point(3, 30, false)};
    ASSERT_TRUE(s.includedValues());
    EXPECT_EQ(std::vector<double>(s.includedValues()->begin(), s.includedValues()->end()), (std::vector<double>{10, 30}));
    s.pointToChange(1).entry.isRejected = false;
    const EvaluatedSeries before = s;
    s.append(point(4, 40, false));
    ASSERT_TRUE(s.includedValues());
    EXPECT_EQ(std::vector<double>(s.includedValues()->begin(), s.includedValues()->end()),
              (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(before.size(), 3);
    EXPECT_EQ(before.constLast().entry.id, 3);
}

// Iterators and references into a series stay valid while another copy of it grows its store.
TEST(EvaluatedSeries, PointsDoNotMoveWhenACopyGrows)
{
    EvaluatedSeries s;
    for (int i = 0; i < 10; ++i)
        s.append(point(i + 1, i, false));
    const EvaluatedPoint &fifth = s.at(4);
    const auto it = s.cbegin() + 7;
    EvaluatedSeries longer = s;
    for (int i = 10; i < 5000; ++i)
        longer.append(point(i + 1, i, i % 3 == 0));
    EXPECT_EQ(&fifth, &s.at(4));
    EXPECT_EQ(it->entry.id, 8);
    EXPECT_EQ(s.size(), 10);
    EXPECT_EQ(std::prev(s.cend())->entry.id, 10);
    EXPECT_EQ(longer.size(), 5000);
    EXPECT_EQ(longer.crbegin()->entry.id, 5000);
    EXPECT_EQ(std::count_if(longer.begin(), longer.end(), [](const EvaluatedPoint &p) { return p.entry.isRejected; }),
              1663);
}

// A fold kept up through adds gives what a pass over the whole series gives, whatever happened to
// the series between two questions: adds from its end or from a shorter copy, changes in place,
// copies, moves and clears. One fold follows each copy; another is asked about any copy in turn.
TEST(SeriesFold, GivesWhatAWholePassGivesThroughEveryChange)
{
    // Every point in order with what the figures read of it: a point seen twice, missed or seen
    // out of order, or a change missed, shows in the text.
    auto step = [](QString &out, qsizetype index, const EvaluatedPoint &p) {
        out += QStringLiteral("%1@%2:%3:%4:%5 ")
                   .arg(p.entry.id)
                   .arg(index)
                   .arg(p.entry.value, 0, 'g', 17)
                   .arg(p.entry.isRejected)
                   .arg(p.entry.correctiveAction.value_or(QStringLiteral("-")));
    };
    auto whole = [&](const EvaluatedSeries &s) {
        QString out;
        for (qsizetype i = 0; i < s.size(); ++i)
            step(out, i, s.at(i));
        return out;
    };
    QRandomGenerator rng(1216);
    std::vector<EvaluatedSeries> series(4);
    std::vector<SeriesFold<QString>> folds(4, SeriesFold<QString>(step));
    SeriesFold<QString> roaming(step);
    qint64 nextId = 1;
    for (int turn = 0; turn < 3000; ++turn) {
        const int a = int(rng.bounded(4));
        const int b = int(rng.bounded(4));
        const int op = int(rng.bounded(100));
        if (op < 60) {
            series[a].append(point(nextId++, double(rng.bounded(40)), rng.bounded(4) == 0));
        } else if (op < 75) {
            series[a] = series[b];
        } else if (op < 87 && !series[a].isEmpty()) {
            const qsizetype i = qsizetype(rng.bounded(quint32(series[a].size())));
            if (rng.bounded(2))
                series[a].pointToChange(i).entry.value += 0.5;
            else
                series[a].pointToChange(i).entry.correctiveAction = QStringLiteral("turn %1").arg(turn);
        } else if (op < 93 && a != b) {
            series[a] = std::move(series[b]);
        } else if (op < 95) {
            series[a].clear();
        }
        for (int k = 0; k < 4; ++k) {
            if (rng.bounded(3)) {
                ASSERT_EQ(folds[k].of(series[k]).toStdString(), whole(series[k]).toStdString())
                    << "turn " << turn << " copy " << k;
            }
        }
        const int asked = int(rng.bounded(4));
        ASSERT_EQ(roaming.of(series[asked]).toStdString(), whole(series[asked]).toStdString())
            << "turn " << turn << " copy " << asked;
    }
}
