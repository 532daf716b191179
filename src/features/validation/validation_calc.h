// The calculations behind the method-validation tools: linearity by mixing two pools, the
// cell-counter linearity tubes, the upper limit of linearity, the method comparison by least
// squares, the ELISA precision and dilution recovery, and the paired t-test verdict.
// Pure functions of already parsed numbers; every result is a small record owned by the caller.
// No record ever holds NaN or infinity: a field whose arithmetic overflows is 0, the record says
// so in its outOfRange flag, and it is never acceptable. Its numbers then mean nothing: screens
// and reports show none of them.
#pragma once

#include <QList>
#include <QString>

namespace qc {

struct LinearityPoint {
    double expected = 0.0;
    double observed = 0.0;
    double te = 0.0;        // total error, percent
    double recovery = 0.0;  // observed as a percentage of expected
    bool ok = false;
    bool outOfRange = false;
};

struct CellLinPoint {
    double mean = 0.0;      // of the tube's replicates
    double expected = 0.0;
    double recovery = 0.0;  // percent
    double bias = 0.0;      // absolute, percent of expected
    bool ok = false;
    bool zeroTube = false;  // tube 1
    bool outOfRange = false;
};

struct DecisionLevel {
    double level = 0.0;
    double predicted = 0.0;  // slope * level + intercept
    double bias = 0.0;       // predicted - level, signed
    double biasPct = 0.0;    // |bias| in percent of |level|
    bool ok = false;
    bool outOfRange = false;
};

struct RegressionResult {
    int n = 0;  // pairs used
    double slope = 0.0;
    double intercept = 0.0;
    double r = 0.0;
    double see = 0.0;  // standard error of estimate
    double slopeLow = 0.0;
    double slopeHigh = 0.0;
    bool proportionalBias = false;  // the slope interval misses 1
    bool constantBias = false;      // the intercept interval misses 0
    QList<DecisionLevel> levels;
    // Why no line could be judged, else empty. When set, both flags are false and no level is
    // listed: identical X values keep slope 0, intercept meanY and r 0; numbers too large for
    // the arithmetic leave every number 0.
    QString issue;
    // The line, or one of the decision levels, was too large for the arithmetic.
    bool outOfRange = false;
};

struct ElisaLinPoint {
    double mean = 0.0;
    double expected = 0.0;
    double recovery = 0.0;  // percent
    bool ok = false;        // recovery within 80 to 120
    bool outOfRange = false;
};

struct ElisaPrecision {
    int n = 0;
    double mean = 0.0;
    double sd = 0.0;
    double cv = 0.0;  // percent, signed as the mean
    bool ok = false;
    bool outOfRange = false;
};

struct BiochemTTest {
    int n = 0;  // pairs used
    double refMean = 0.0;
    double testMean = 0.0;
    double bias = 0.0;     // testMean - refMean
    double biasPct = 0.0;  // |bias| in percent of |refMean|; 0 when refMean is 0
    double sdDiff = 0.0;   // sample SD of test - reference
    double t = 0.0;        // |t|
    double tCritical = 0.0;
    bool ok = false;
    // Every pair differs by the same amount (but for round-off), and not by 0: the difference has
    // no spread, so it is significant whatever its size. t is kept at 0 here; screens and reports
    // show it as unbounded.
    bool steadyDifference = false;
    bool outOfRange = false;
};

class ValidationCalc {
public:
    // Texts of RegressionResult::issue.
    static QString identicalXIssue();
    static QString overflowIssue();

    // Whether any of the records was too large for the arithmetic.
    template <typename Record>
    static bool outOfRange(const QList<Record> &records)
    {
        for (const Record &r : records) {
            if (r.outOfRange)
                return true;
        }
        return false;
    }

    // One mix of volume parts of the high pool in total parts: expected, total error (|obs - exp|
    // in percent of |exp|, plus twice the laboratory CV) and recovery. A total of 0 is never
    // acceptable; an expected 0 from zero pools gives te and recovery 0.
    static LinearityPoint linearityPoint(double high, double volume, double labCv, double low, double observed,
                                         double tea, double total);

    // The largest expected value (points) or mean (tubes) over the leading run of acceptable
    // entries, in entry order and unsorted; 0 when the list is empty or its first entry fails.
    static double upperLinearLimit(const QList<LinearityPoint> &points);
    static double upperLinearLimit(const QList<CellLinPoint> &tubes);

    // Tube number (1-based) of tubes: expected on the straight line from the first reference to
    // the last by position. Tube 1 is always acceptable; another tube needs an expected value
    // other than 0 and a bias of at most the allowed bias.
    static CellLinPoint cellLinPoint(const QList<double> &values, int tube, int tubes, double allowedBias,
                                     double refFirst, double refLast);

    // Ordinary least squares of Y (test method) on X (reference method) over the first n pairs (n
    // the shorter list), with the 95 % intervals of slope and intercept from the critical-t table,
    // and each decision level judged against the line. Below 3 pairs: the empty result.
    static RegressionResult regression(const QList<double> &xs, const QList<double> &ys,
                                       const QList<double> &decisionLevels, double allowedError);

    // Paired t-test of test - reference. Acceptable with at least 2 pairs, |t| at most the critical
    // t, and no steady non-zero difference.
    static BiochemTTest biochemTTest(const QList<double> &reference, const QList<double> &test);

    // Dilution i expects factor i times the mean of dilution 0. Pairs by position: the shorter
    // of the two lists decides the number of dilutions.
    static QList<ElisaLinPoint> elisaLinearity(const QList<double> &means, const QList<double> &factors);

    // Acceptable with at least two values, |CV| at most CVa, and not a mean of 0 with a spread.
    static ElisaPrecision elisaPrecision(const QList<double> &values, double cva);
};

} // namespace qc
