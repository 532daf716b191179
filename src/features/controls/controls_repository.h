// Data access of the biochemistry tables: materials, lots, analytes, control results, lot
// profiles, Westgard violations and corrective actions. Every operation is one job on the
// database worker; the operations that must not be split run in one transaction inside it.
#pragma once

#include "core/constants/lot_status.h"
#include "core/database/app_database.h"
#include "core/utils/stats.h"
#include "features/controls/analyte.h"
#include "features/controls/control_lot.h"
#include "features/controls/control_material.h"
#include "features/controls/entry.h"
#include "features/controls/lot_profile.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace qc {

// The data of one analyte's flags on the biochemistry page.
struct AnalyteStatus {
    double cv = 0;          // CV in percent of the included values
    qint64 n = 0;           // number of included values
    qint64 openViolations = 0;

    // From the statistics of the included values in time order and the open-violation count;
    // none for an analyte with neither, which a lot's flags leave out.
    static std::optional<AnalyteStatus> of(const StatResult &included, qint64 openViolations);
};

// One analyte of a new material.
struct NewAnalyte {
    QString name;
    std::optional<double> acceptableCv;
};

// One rule hit to be stored as a violation.
struct ViolationWrite {
    QString rule;
    QString verdict;
    QString probableError;
    QString description;
};

// The judgement of one entry, as an evaluation writes it back.
struct EntryJudgement {
    qint64 entryId = 0;
    qint64 enteredAt = 0;    // the violations' time
    QString verdict;         // QcVerdict name
    std::vector<ViolationWrite> hits;
    std::optional<QString> storedVerdict; // the verdict the row holds now; written only when it differs
};

class ControlsRepository {
public:
    explicit ControlsRepository(AppDatabase &db);

    AppDatabase &database() const { return m_db; }

    // ---- control materials (section "biochem"; pinned first, then newest first)
    QCoro::Task<std::vector<ControlMaterial>> materials() const;
    QCoro::Task<qint64> createMaterial(QString name, std::optional<QString> company, std::optional<QString> level) const;
    // The material and its analytes, in order, in one transaction: a failure stores none of them.
    QCoro::Task<qint64> createMaterialWithAnalytes(QString name, std::optional<QString> company,
                                                   std::optional<QString> level, std::vector<NewAnalyte> analytes) const;
    QCoro::Task<> updateMaterial(qint64 materialId, QString name, std::optional<QString> company,
                                 std::optional<QString> level) const;
    QCoro::Task<> setMaterialPinned(qint64 materialId, bool pinned) const;

    // ---- lots (all states, newest first)
    QCoro::Task<std::vector<ControlLot>> lots(qint64 materialId) const;
    // A material's lots (newest first) and analytes (by name), read together in one job so that no
    // write falls between the two.
    struct MaterialContents {
        std::vector<ControlLot> lots;
        std::vector<Analyte> analytes;
    };
    QCoro::Task<MaterialContents> lotsAndAnalytes(qint64 materialId) const;
    QCoro::Task<std::optional<ControlLot>> lotById(qint64 lotId) const;
    QCoro::Task<qint64> createLot(qint64 materialId, QString lotNumber, std::optional<qint64> startDate) const;
    QCoro::Task<> updateLot(qint64 lotId, QString lotNumber, std::optional<qint64> startDate,
                            std::optional<qint64> expireDate, LotStatus status) const;
    // The schema's cascades remove the lot's profiles, entries and violations.
    QCoro::Task<> deleteLot(qint64 lotId) const;
    QCoro::Task<> updateLotStatus(qint64 lotId, LotStatus status) const;
    QCoro::Task<> archiveLot(qint64 lotId) const;
    // Active when any analyte of the lot has a usable profile, else building; returns the new state.
    QCoro::Task<LotStatus> unarchiveLot(qint64 lotId) const;
    // Turns the lot active only while its stored state is still building (an archived or
    // expired lot keeps its state); true when it changed.
    QCoro::Task<bool> activateLotIfBuilding(qint64 lotId) const;
    // Stores an automatic profile and turns its lot active when it is still building, in one
    // transaction: a failure leaves neither, so the next evaluation tries both again.
    QCoro::Task<> storeAutomaticProfile(qint64 lotId, qint64 analyteId, double mean, double sd, double cv,
                                        std::optional<double> target, qint64 n) const;

    // ---- analytes (by name)
    QCoro::Task<std::vector<Analyte>> analytes(qint64 materialId) const;
    QCoro::Task<qint64> createAnalyte(qint64 materialId, QString name, std::optional<double> acceptableCv) const;
    QCoro::Task<> updateAnalyte(qint64 analyteId, QString name, std::optional<QString> unit, std::optional<double> tea,
                                std::optional<double> acceptableCv) const;
    QCoro::Task<> deleteAnalyte(qint64 analyteId) const;

    // ---- control results
    // Oldest first; both bounds inclusive.
    QCoro::Task<std::vector<Entry>> entries(qint64 lotId, qint64 analyteId, std::optional<qint64> fromMs = std::nullopt,
                                            std::optional<qint64> toMs = std::nullopt) const;
    // The result's time is now, or one millisecond after the newest stored result of the lot
    // and analyte when that one is later, so a new result always sorts last.
    QCoro::Task<qint64> addEntry(qint64 lotId, qint64 analyteId, double value, bool notConfirmed,
                                 QString recordedBy) const;
    QCoro::Task<> updateEntry(qint64 entryId, double value) const;
    QCoro::Task<> deleteEntry(qint64 entryId) const;
    QCoro::Task<> setEntryRejected(qint64 entryId, bool notConfirmed) const;
    QCoro::Task<> updateEntryVerdict(qint64 entryId, QString verdict) const;

    // ---- lot profiles
    QCoro::Task<std::optional<LotProfile>> profile(qint64 lotId, qint64 analyteId) const;
    // Replaces the whole row of the lot and analyte (the row gets a new id).
    QCoro::Task<> upsertProfile(qint64 lotId, qint64 analyteId, std::optional<double> mean, std::optional<double> sd,
                                std::optional<double> cv, std::optional<double> target, bool manual,
                                qint64 n = 0) const;

    // ---- Westgard violations
    QCoro::Task<qint64> addViolation(qint64 entryId, QString rule, QString verdict, QString probableError,
                                     QString description, qint64 createdAt) const;
    // Keys "<entry id>|<rule>" of the resolved violations of the lot and analyte.
    QCoro::Task<QSet<QString>> resolvedViolationKeys(qint64 lotId, qint64 analyteId) const;
    QCoro::Task<> deleteUnresolvedViolationsForAnalyte(qint64 lotId, qint64 analyteId) const;
    // Rows: v.* with the result's entered_at and value; newest violation first.
    QCoro::Task<sqlite::Rows> violationsFor(qint64 lotId, qint64 analyteId, std::optional<qint64> fromMs = std::nullopt,
                                            std::optional<qint64> toMs = std::nullopt) const;
    // The results of a period (as entries()) and their violations (as violationsFor()), read in
    // one job: the violations read is narrowed to the ids of the results just read.
    struct PeriodResults {
        std::vector<Entry> entries;
        sqlite::Rows violations;
        std::optional<LotProfile> profile;  // the pair's, whatever the period
    };
    QCoro::Task<PeriodResults> periodResults(qint64 lotId, qint64 analyteId, std::optional<qint64> fromMs,
                                             std::optional<qint64> toMs) const;
    // Rows: v.*, entered_at, value, lot_id, analyte_id, analyte_name, material_name, lot_number;
    // newest first.
    QCoro::Task<sqlite::Rows> unresolvedViolations() const;
    // Analyte id -> flag data; analytes with neither an included result nor an open violation are absent.
    QCoro::Task<std::map<qint64, AnalyteStatus>> lotAnalyteStatus(qint64 lotId) const;
    // The open violations of one analyte of a lot.
    QCoro::Task<qint64> openViolationCount(qint64 lotId, qint64 analyteId) const;
    // Writes back one evaluation of the lot and analyte in one transaction: every entry's
    // verdict, the open violations deleted, and one violation per hit whose key was not
    // resolved before. Entries deleted meanwhile are passed over.
    QCoro::Task<> writeEvaluation(qint64 lotId, qint64 analyteId, std::vector<EntryJudgement> judgements) const;

    // ---- corrective actions
    // One transaction: stores the trimmed action on the entry (NULL when empty) and, when
    // it is not empty, closes every open violation of the entry with a corrective action.
    QCoro::Task<> recordCorrectiveAction(QString action, qint64 entryId, QString verifiedBy) const;
    // From the corrective-action list: the action row, the violation resolved, and the
    // action appended to its result's text when that text does not hold it yet. Stores nothing
    // and returns false when the violation is gone or already resolved (closed elsewhere, or
    // replaced by a new evaluation since the list was read).
    QCoro::Task<bool> resolveViolation(qint64 violationId, QString cause, QString action, QString verifiedBy) const;
    // Rows: c.*, rule, analyte_name, material_name; the 50 newest.
    QCoro::Task<sqlite::Rows> correctiveActions() const;

    // ---- steps on an open connection: the work that must share one transaction (an add, an
    // evaluation) runs them in one job of the database worker. None begins a transaction.
    static std::vector<Entry> entriesOn(sqlite::Connection &c, qint64 lotId, qint64 analyteId,
                                        std::optional<qint64> fromMs = std::nullopt,
                                        std::optional<qint64> toMs = std::nullopt);
    // The newest results, newest first, down to the `included`-th included one (or all).
    static std::vector<Entry> newestEntriesOn(sqlite::Connection &c, qint64 lotId, qint64 analyteId, int included);
    // The values of the first `count` included results, oldest first.
    static QList<double> firstIncludedValuesOn(sqlite::Connection &c, qint64 lotId, qint64 analyteId, int count);
    // Stores a result after every stored one (see addEntry) and returns it as stored.
    static Entry addEntryOn(sqlite::Connection &c, qint64 lotId, qint64 analyteId, double value, bool notConfirmed,
                            const QString &recordedBy);
    static qint64 createMaterialOn(sqlite::Connection &c, const QString &name, const std::optional<QString> &company,
                                   const std::optional<QString> &level);
    static qint64 createAnalyteOn(sqlite::Connection &c, qint64 materialId, const QString &name,
                                  std::optional<double> acceptableCv);
    static void upsertProfileOn(sqlite::Connection &c, qint64 lotId, qint64 analyteId, std::optional<double> mean,
                                std::optional<double> sd, std::optional<double> cv, std::optional<double> target,
                                bool manual, qint64 n);
    static void updateEntryOn(sqlite::Connection &c, qint64 entryId, double value);
    // With its violations (see deleteEntry).
    static void deleteEntryOn(sqlite::Connection &c, qint64 entryId);
    static void setVerdictOn(sqlite::Connection &c, qint64 entryId, const QString &verdict);
    static void setEntryRejectedOn(sqlite::Connection &c, qint64 entryId, bool notConfirmed);
    static std::optional<LotProfile> profileOn(sqlite::Connection &c, qint64 lotId, qint64 analyteId);
    static void storeAutomaticProfileOn(sqlite::Connection &c, qint64 lotId, qint64 analyteId, double mean, double sd,
                                        double cv, std::optional<double> target, qint64 n);
    static QSet<QString> resolvedViolationKeysOn(sqlite::Connection &c, qint64 lotId, qint64 analyteId);
    static void addViolationsOn(sqlite::Connection &c, qint64 entryId, qint64 createdAt,
                                const std::vector<ViolationWrite> &hits);
    static std::map<qint64, AnalyteStatus> lotAnalyteStatusOn(sqlite::Connection &c, qint64 lotId);
    static qint64 openViolationCountOn(sqlite::Connection &c, qint64 lotId, qint64 analyteId);
    static std::optional<ControlLot> lotByIdOn(sqlite::Connection &c, qint64 lotId);
    // The largest violation id stored so far (0 for none). Ids only grow, so the violations of a
    // result stored after this was taken all lie above it: a range of the key, found without a
    // pass over every violation (their result id leads no index).
    static qint64 lastViolationIdOn(sqlite::Connection &c);
    // The open violations of one result among those above `afterId`.
    static qint64 openViolationsOfEntryOn(sqlite::Connection &c, qint64 entryId, qint64 afterId);
    // The write-back of one evaluation that judged every result of the pair: only verdicts that
    // differ from the stored ones are written, and a result's open violations are replaced only
    // when they differ from its hits that were never resolved. An unchanged series writes nothing.
    static void writeEvaluationOn(sqlite::Connection &c, qint64 lotId, qint64 analyteId,
                                  const std::vector<EntryJudgement> &judgements);
    // The action already trimmed. `violationsAfter` (see lastViolationIdOn) bounds where the
    // result's open violations are looked for, when all of them were stored after it was taken.
    static void recordCorrectiveActionOn(sqlite::Connection &c, const QString &action, qint64 entryId,
                                         const QString &verifiedBy, qint64 violationsAfter = 0);
    // The open-violation count per analyte of a lot (for the plan check of the tests).
    static const QString kOpenCountSql;
    // The open-violation count of one lot and analyte (parameters: lot, analyte), likewise.
    static const QString kPairOpenCountSql;
    // The violations of a lot and analyte whose results lie in a period (parameters: lot, analyte,
    // from or NULL, to or NULL), for the plan check of the tests.
    static const QString kPeriodViolationsSql;
    // The same with the results' ids bounded too (parameters 5 and 6, both inclusive).
    static const QString kPeriodViolationsInIdsSql;

    // "2_2s" with probable error P -> "2:2s — P" (the description when P is NULL).
    static QString causeText(const QString &rule, const std::optional<QString> &probableError,
                             const std::optional<QString> &description);

private:
    // One UPDATE of the row chosen by id in one job of the database thread; raises RowGoneError
    // when the row is gone.
    QCoro::Task<> executeById(QString sql, QVariantList params) const;
    // The row of table with this id, with its foreign-key actions, in one job; raises
    // RowGoneError when the row is gone.
    QCoro::Task<> deleteById(QString table, qint64 id) const;
    // DELETE FROM table WHERE where, with its foreign-key actions, in one job (see deleteCascading).
    QCoro::Task<> deleteWhere(QString table, QString where, QVariantList params) const;

    AppDatabase &m_db;
};

} // namespace qc
