/*
 * Applies the Westgard rules to the newest z-score of a series, looking back at up to ten earlier
 * points, and collects one hit per rule broken. The overall verdict is the worst verdict among the
 * hits, and the hits' probable-error classes pick the corrective actions. Fixed hits are built
 * once as function-local statics; the directional ones are built per call with the side word.
 */
#include "core/utils/westgard.h"

#include <algorithm>
#include <cmath>

namespace qc {

const QString Westgard::randomError = QStringLiteral("خطای تصادفی");
const QString Westgard::systematicError = QStringLiteral("خطای سیستماتیک");
const QString Westgard::needsReview = QStringLiteral("نیازمند بررسی");
const QString Westgard::above = QStringLiteral("بالای");
const QString Westgard::below = QStringLiteral("پایین");

// Only hits that reached the overall verdict are named; with a reject, a 1_2s warning beside it is
// left out.
QStringList WestgardResult::decisiveRules() const
{
    QStringList rules;
    for (const WestgardHit &h : hits) {
        if (h.verdict == verdict)
            rules.append(h.rule);
    }
    return rules;
}

QString WestgardResult::label() const
{
    return QcVerdictX::labelWithRules(verdict, decisiveRules());
}

// The fixed hits spell their texts out so that they never depend on the order of static initialisation.
const WestgardHit &Westgard::h1_3s()
{
    static const WestgardHit hit{QStringLiteral("1_3s"), QcVerdict::reject,
                                 QStringLiteral("یک نتیجه خارج از حدود ±۳ انحراف معیار"),
                                 QStringLiteral("خطای تصادفی")};
    return hit;
}

const WestgardHit &Westgard::h1_2s()
{
    static const WestgardHit hit{QStringLiteral("1_2s"), QcVerdict::warning,
                                 QStringLiteral("یک نتیجه خارج از حدود ±۲ انحراف معیار (هشدار)"),
                                 QStringLiteral("نیازمند بررسی")};
    return hit;
}

const WestgardHit &Westgard::hR_4s()
{
    static const WestgardHit hit{QStringLiteral("R_4s"), QcVerdict::reject,
                                 QStringLiteral("اختلاف دو نتیجه متوالی بیش از ۴ انحراف معیار"),
                                 QStringLiteral("خطای تصادفی")};
    return hit;
}

WestgardHit Westgard::h2_2s(const QString &direction)
{
    return {QStringLiteral("2_2s"), QcVerdict::reject,
            QStringLiteral("دو نتیجه متوالی ") + direction + QStringLiteral(" حد ±۲ انحراف معیار"), systematicError};
}

WestgardHit Westgard::h4_1s(const QString &direction)
{
    return {QStringLiteral("4_1s"), QcVerdict::reject,
            QStringLiteral("چهار نتیجه متوالی ") + direction + QStringLiteral(" حد ±۱ انحراف معیار"), systematicError};
}

WestgardHit Westgard::h10x(const QString &direction)
{
    return {QStringLiteral("10x"), QcVerdict::reject,
            QStringLiteral("ده نتیجه متوالی در سمت ") + direction + QStringLiteral(" میانگین"), systematicError};
}

namespace {

// True when every one of the last `count` points satisfies pred.
template <typename Pred>
bool lastAll(const QList<QcPoint> &points, qsizetype count, Pred pred)
{
    // count must not exceed points.size(); evaluate checks n before each call. With count 4 the
    // range is the last four points, the newest included.
    return std::all_of(points.end() - count, points.end(), [&](const QcPoint &p) { return pred(p.z); });
}

} // namespace

WestgardResult Westgard::evaluate(const QList<QcPoint> &points)
{
    WestgardResult result;
    const qsizetype n = points.size();
    // No points: no hits and the default accept verdict.
    if (n == 0)
        return result;

    // Every comparison is strict: a point exactly on a limit never counts as beyond it.
    const double z = points[n - 1].z;
    // Only one of 1_3s and 1_2s is added: a z of 3.5 gives 1_3s alone, 2.5 gives 1_2s, and exactly
    // 3.0 gives 1_2s.
    if (std::abs(z) > 3.0)
        result.hits.append(h1_3s());
    else if (std::abs(z) > 2.0)
        result.hits.append(h1_2s());

    if (n >= 2) {
        const double prev = points[n - 2].z;
        // Both the newest and the previous point must lie beyond the same 2 SD limit; z 2.5 after
        // -2.5 gives no 2_2s but does give R_4s, since the gap is 5.0.
        if (z > 2.0 && prev > 2.0)
            result.hits.append(h2_2s(above));
        else if (z < -2.0 && prev < -2.0)
            result.hits.append(h2_2s(below));

        // The two points may lie on the same side of the mean.
        if (std::abs(z - prev) > 4.0)
            result.hits.append(hR_4s());
    }

    if (n >= 4) {
        // The above test is tried first; both cannot hold at once, so the else only spares a
        // second scan.
        if (lastAll(points, 4, [](double v) { return v > 1.0; }))
            result.hits.append(h4_1s(above));
        else if (lastAll(points, 4, [](double v) { return v < -1.0; }))
            result.hits.append(h4_1s(below));
    }

    if (n >= 10) {
        // A zero z counts for neither side, so a point exactly on the mean breaks a 10x run.
        if (lastAll(points, 10, [](double v) { return v > 0.0; }))
            result.hits.append(h10x(above));
        else if (lastAll(points, 10, [](double v) { return v < 0.0; }))
            result.hits.append(h10x(below));
    }

    result.verdict = resolve(result.hits);
    return result;
}

QcVerdict Westgard::resolve(const QList<WestgardHit> &hits)
{
    // std::max follows the enum's own ordering; an empty list gives accept.
    QcVerdict worst = QcVerdict::accept;
    for (const WestgardHit &h : hits)
        worst = std::max(worst, h.verdict);
    return worst;
}

QStringList Westgard::suggestedActions(const QList<WestgardHit> &hits)
{
    // Matches the class string literally, so a hit whose probableError is needsReview (1_2s alone)
    // adds no actions.
    const auto any = [&](const QString &error) {
        return std::any_of(hits.begin(), hits.end(), [&](const WestgardHit &h) { return h.probableError == error; });
    };

    QStringList actions;
    if (any(systematicError)) {
        actions << QStringLiteral("بررسی کالیبراسیون دستگاه")
                << QStringLiteral("بررسی تاریخ انقضای کیت و سرم کنترل")
                << QStringLiteral("بررسی دمای انکوباتور و شرایط نگهداری")
                << QStringLiteral("بررسی سرویس و نگهداری دستگاه");
    }
    if (any(randomError)) {
        actions << QStringLiteral("تکرار کنترل با نمونه تازه")
                << QStringLiteral("بررسی حباب هوا و pipetting")
                << QStringLiteral("بررسی carry-over و لوله\u200Cها");
    }
    return actions;
}

} // namespace qc
