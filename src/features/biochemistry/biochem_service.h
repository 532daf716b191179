// The evaluation of the control results of one analyte in one lot: the automatic lot profile
// from the first results that count, every result's z-score and Westgard judgement, and the
// write-back of verdicts and open violations. Holds nothing but the repository.
#pragma once

#include "core/utils/stats.h"
#include "core/utils/westgard.h"
#include "features/biochemistry/evaluated_series.h"
#include "features/controls/controls_repository.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <optional>
#include <vector>

namespace qc {

// The evaluated series of one lot and analyte.
struct AnalyteQc {
    Analyte analyte;
    std::optional<LotProfile> profile;
    StatResult stats;              // of the included values, in time order
    EvaluatedSeries points;        // one per entry, oldest first, not-confirmed ones included
    bool hasProfile = false;       // the profile has a mean and an SD above 0
    int remaining = 0;             // included results still missing for the automatic profile
    // The file as it stood when the series was read from it (none for a series made otherwise):
    // an add extends the series only while nothing has been written since.
    std::optional<sqlite::ChangeStamp> readAt;
    // The pair's lot and its count of open violations as the file held them then, for the flags
    // shown beside the series (none where the series was not read from the file).
    std::optional<ControlLot> lot;
    std::optional<qint64> openViolations;

    int excludedCount() const;
};

class BiochemService {
public:
    // The automatic profile is built from the first this many included results.
    static constexpr int profileSize = 20;

    explicit BiochemService(ControlsRepository &repo);

    ControlsRepository &repo() const { return m_repo; }

    // Builds (and stores) the automatic profile when it is due, also with persist off, and
    // turns a lot that is still building active. With persist on and a usable profile it
    // writes every verdict and the open violations back.
    QCoro::Task<AnalyteQc> evaluate(ControlLot lot, Analyte analyte, bool persist = false);

    // The judgement the value would get if it were stored now as a confirmed result, at the
    // place in the series where storing puts it. Stores nothing.
    QCoro::Task<WestgardResult> preview(ControlLot lot, Analyte analyte, double value);

    // The preview and, when it hits no rule, the add of the value as a confirmed result without
    // an action, as addEntryAndEvaluate stores it, in one transaction: the result that needs no
    // answer from the user is stored in one trip. Otherwise nothing is stored.
    struct CleanAdd {
        WestgardResult preview;
        std::optional<AnalyteQc> stored;
    };
    QCoro::Task<CleanAdd> addIfClean(ControlLot lot, Analyte analyte, double value, QString recordedBy,
                                     std::optional<AnalyteQc> current = std::nullopt);

    // Stores the result with its judgement and, when an action is given, records it with the
    // recorder as verifier; returns the evaluated series. All of it is one transaction: a
    // failure stores nothing. Against a usable profile the new result is judged from it and
    // the included results before it (the rules look back nine); where the full evaluation
    // could store anything else (the result that completes the automatic profile, a profile
    // not usable yet) it runs in full. `current`, the caller's latest evaluation of the pair,
    // lets the series be extended while the file is still the one it was read from; without
    // it, or after any change since (another program's, or a change of this one whose
    // evaluation failed), the whole series is evaluated and stored, as with storing on.
    QCoro::Task<AnalyteQc> addEntryAndEvaluate(ControlLot lot, Analyte analyte, double value, QString recordedBy,
                                               bool notConfirmed, std::optional<QString> action = std::nullopt,
                                               std::optional<AnalyteQc> current = std::nullopt);

    // Marks or clears "not confirmed" on a result and evaluates with persist on.
    QCoro::Task<AnalyteQc> setExcluded(ControlLot lot, Analyte analyte, qint64 entryId, bool notConfirmed);
    // Gives a result a new value, or deletes it, and evaluates with persist on. Like setExcluded,
    // the change and the verdicts it calls for are one transaction: a failure stores neither, so
    // the stored verdicts are never those of a value that is gone.
    QCoro::Task<AnalyteQc> updateEntryAndEvaluate(ControlLot lot, Analyte analyte, qint64 entryId, double value);
    QCoro::Task<AnalyteQc> deleteEntryAndEvaluate(ControlLot lot, Analyte analyte, qint64 entryId);
    // Stores a manual profile (replacing any earlier one, automatic or manual; count 0; the lot's
    // state stays) and evaluates with persist on against it, in one transaction: a failure leaves
    // the earlier profile with the verdicts and open violations it gave.
    QCoro::Task<AnalyteQc> setManualProfileAndEvaluate(ControlLot lot, Analyte analyte, double mean, double sd,
                                                       double cv, double target);

    // Pure: the evaluated series of entries (in time order) against the profile.
    static AnalyteQc buildQc(const Analyte &analyte, const std::optional<LotProfile> &profile,
                             const std::vector<Entry> &entries);
    // The values of the included (confirmed) entries, in order.
    static QList<double> includedValues(const std::vector<Entry> &entries);
    // No profile, or an automatic one without a mean and an SD above 0.
    static bool needsAutoProfile(const std::optional<LotProfile> &profile);
    static bool isUsable(const std::optional<LotProfile> &profile);

    // Writes the verdicts and violations of the points back, in one transaction; only what
    // differs from the stored rows is written.
    QCoro::Task<> sync(qint64 lotId, qint64 analyteId, EvaluatedSeries points);

    // The rules look back this many included results before the one judged.
    static constexpr int kLookBack = 9;

    // The evaluation on an open connection, inside the caller's transaction.
    static AnalyteQc evaluateOn(sqlite::Connection &c, qint64 lotId, const Analyte &analyte, bool persist);

private:
    // What an add needs of the caller's series to tell whether it is still the stored one: the
    // series itself stays on the caller's side, to be extended there once the add is stored.
    struct KnownTail {
        std::optional<sqlite::ChangeStamp> readAt;
        std::optional<LotProfile> profile;
        qsizetype size = 0;
        std::vector<Entry> newestFirst; // its newest entries, back to kLookBack that count
        std::optional<qint64> openViolations;
    };
    struct AddOutcome {
        std::optional<AnalyteQc> full; // the whole series, when it was evaluated or read again
        EvaluatedPoint added;          // else: the new result, to put after the caller's series
        sqlite::ChangeStamp stamp;     // the file once the add was written
        std::optional<ControlLot> lot; // the lot and the pair's open violations after the add
        std::optional<qint64> openViolations;
    };
    static AddOutcome addOn(sqlite::Connection &c, qint64 lotId, const Analyte &analyte, double value,
                            const QString &recordedBy, bool notConfirmed, const QString &action,
                            const std::optional<KnownTail> &known);
    // Of the caller's series, when there is one.
    static std::optional<KnownTail> tailOf(const std::optional<AnalyteQc> &qc);
    static AnalyteQc appended(AnalyteQc qc, const Analyte &analyte, EvaluatedPoint point);
    // The series an add gives its caller: the one it read or evaluated, or the caller's extended.
    static AnalyteQc outcomeSeries(AddOutcome out, std::optional<AnalyteQc> current, const Analyte &analyte);
    static WestgardResult previewOn(sqlite::Connection &c, qint64 lotId, qint64 analyteId, double value);
    // Runs the change and the evaluation with persist on in one transaction of one job.
    QCoro::Task<AnalyteQc> changeAndEvaluate(qint64 lotId, Analyte analyte, std::function<void(sqlite::Connection &)> change);

    ControlsRepository &m_repo;
};

} // namespace qc
