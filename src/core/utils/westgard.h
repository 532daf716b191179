// Westgard multirule evaluation of the newest point of a series of z-scores,
// and the corrective actions suggested for its hits.
#pragma once

#include "core/constants/qc_verdict.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qc {

struct QcPoint {
    double z = 0.0;
};

struct WestgardHit {
    QString rule;           // "1_3s", "1_2s", "2_2s", "R_4s", "4_1s" or "10x"
    QcVerdict verdict = QcVerdict::accept;
    QString description;
    QString probableError;  // one of Westgard::randomError, systematicError, needsReview

    bool operator==(const WestgardHit &) const = default;
};

struct WestgardResult {
    QcVerdict verdict = QcVerdict::accept;
    QList<WestgardHit> hits;  // in the order the rules were tested

    bool isClean() const { return hits.isEmpty(); }
    // Codes of the hits whose verdict equals the overall verdict, in hit order.
    QStringList decisiveRules() const;
    // QcVerdictX::labelWithRules of the verdict and the decisive rules.
    QString label() const;
};

class Westgard {
public:
    // Probable-error classes; suggestedActions compares them literally.
    static const QString randomError;      // "خطای تصادفی"
    static const QString systematicError;  // "خطای سیستماتیک"
    static const QString needsReview;      // "نیازمند بررسی"

    // Direction words of the directional rules.
    static const QString above;  // "بالای"
    static const QString below;  // "پایین"

    // The fixed hits.
    static const WestgardHit &h1_3s();
    static const WestgardHit &h1_2s();
    static const WestgardHit &hR_4s();
    // The directional hits, given the direction word.
    static WestgardHit h2_2s(const QString &direction);
    static WestgardHit h4_1s(const QString &direction);
    static WestgardHit h10x(const QString &direction);

    // Judges the last point of points (oldest first); the older points are its context.
    static WestgardResult evaluate(const QList<QcPoint> &points);
    // reject if any hit rejects, else warning if any warns, else accept.
    static QcVerdict resolve(const QList<WestgardHit> &hits);
    // The systematic-error checks (once), then the random-error checks (once).
    static QStringList suggestedActions(const QList<WestgardHit> &hits);
};

} // namespace qc
