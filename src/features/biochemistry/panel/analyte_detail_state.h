// The state of the panel of one analyte in one lot: the latest evaluation, the value being entered
// with its recorder, the corrective-action panel, the results list, and every action on them.
#pragma once

#include "features/biochemistry/biochem_service.h"
#include "features/biochemistry/evaluation_gate.h"
#include "features/biochemistry/panel/result_entry.h"
#include "features/controls/analyte.h"
#include "features/controls/control_lot.h"

#include <QCoroTask>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLineEdit;
class QTimer;
class QWidget;

namespace qc {

class ControlsRepository;

// One statistics tile of the panel.
struct StatTile {
    QString key; // count, excluded, mean, sd, cv, min, max, sigma, bias
    QString label;
    QString value;
    QString icon;
    QColor color;
};

class AnalyteDetailState : public QObject {
    Q_OBJECT
public:
    static constexpr int kInitialShown = 30;
    static constexpr int kHighlightMs = 2800;
    // What a failed reading of the series says (a reload, or one after a stored change).
    static QString refreshNotDone();
    // What the panel says when its first reading of the results fails.
    static QString resultsNotRead();
    // What a failed store of a typed value says.
    static QString addNotDone();

    AnalyteDetailState(ControlLot lot, Analyte analyte, QObject *parent = nullptr);
    ~AnalyteDetailState() override;

    const ControlLot &lot() const { return m_lot; }
    const Analyte &analyte() const { return m_analyte; }
    // A rebuild of the page for the same pair hands in fresh records; nothing is evaluated again.
    void setRecords(ControlLot lot, Analyte analyte);

    // Called after every evaluation and every stored change (the page refreshes its flags and its lot).
    std::function<void()> onChanged;
    // The screen over which dialogs and snack bars open.
    QPointer<QWidget> view;
    // The value field of the entry card (owned by the panel's view).
    QPointer<QLineEdit> valueField;

    ControlsRepository &repo();
    std::shared_ptr<BiochemService> service();

    // ---- fields ----
    QString actionText;
    std::optional<AnalyteQc> qc;
    bool loading = true;
    bool saving = false;
    bool savingAction = false;
    QSet<QString> checkedActions;
    std::optional<qint64> panelTargetId;
    QStringList recorders;
    std::optional<QString> recorder;
    int shownCount = kInitialShown;
    std::optional<qint64> highlightId;

    // The recorder chosen last under each signed-in user id, for the whole run.
    static std::map<qint64, QString> &lastRecorderByLogin();

    // ---- operations ----
    QCoro::Task<> loadUsers();
    QCoro::Task<> reload(bool silent = false);
    QCoro::Task<> addEntry();
    void chooseRecorder(const QString &name);
    std::optional<QString> loginName() const;

    static std::optional<EvaluatedPoint> pendingTarget(const AnalyteQc &qc);
    void syncPanelTarget(const AnalyteQc &qc);
    void resetActionPanel();
    void jumpToEntry(const EvaluatedPoint &point);
    // Ticks and unticks of the panel's checklist run through here.
    void redrawActions(const std::function<void()> &change);

    // Every hit of every point, oldest point first; the first hit of each rule code.
    static QList<WestgardHit> allHits(const AnalyteQc &qc);
    static QList<WestgardHit> distinctHits(const QList<WestgardHit> &hits);
    // What the violations card shows of every hit, gathered in one pass without copying them:
    // their number, distinctHits(allHits(qc)) and whether any point was rejected.
    struct HitSummary {
        qsizetype count = 0;
        QList<WestgardHit> distinct;
        bool anyReject = false;
    };
    static HitSummary hitSummary(const AnalyteQc &qc);
    // The same figures of the series shown, kept up as adds extend it: an add costs a look at its
    // own point, not a pass over the whole series.
    const HitSummary &shownHits();
    std::optional<EvaluatedPoint> shownPendingTarget();
    static QList<StatTile> statTiles(const AnalyteQc &qc, const Analyte &analyte);
    // The point of an entry id in the series (none when absent); looked for from the newest on,
    // where the results acted on mostly are.
    static std::optional<EvaluatedPoint> pointOf(const AnalyteQc &qc, qint64 entryId);

    QCoro::Task<> saveCorrectiveAction(EvaluatedPoint target);
    QCoro::Task<> toggleExcluded(EvaluatedPoint point);
    QCoro::Task<> editEntry(EvaluatedPoint point);
    QCoro::Task<> deleteEntry(EvaluatedPoint point);
    QCoro::Task<> editCorrectiveAction(EvaluatedPoint point);
    QCoro::Task<> defineProfile();
    void showAll();

    // True while some work on this lot and analyte runs (here or in another panel).
    bool pairBusy() const;

Q_SIGNALS:
    void changed();          // the evaluation or the lists changed: redraw the cards
    void busyChanged();      // saving or savingAction changed: redraw the buttons
    void actionsChanged();   // the ticks or the text of the corrective-action panel changed
    void highlightChanged(); // the highlighted row changed
    void entriesChanged();   // only the results list grew (show all, a jump to an older result)
    void scrollToEntry(qint64 entryId);

private:
    QCoro::Task<> reloadHeld(bool silent);
    // Waits for the pair, then runs the write; a failure comes out to the caller.
    QCoro::Task<> writeHeld(std::function<QCoro::Task<>(ControlsRepository &)> write);
    // Waits for the pair, then runs a change that the service stores together with its evaluation,
    // and shows the series it gives (with the progress indicator meanwhile, when asked). A failure
    // comes out to the caller, with the series shown as it was (a dialog that writes while open
    // says so itself).
    QCoro::Task<> storeAndShow(std::function<QCoro::Task<AnalyteQc>(BiochemService &)> change, bool withProgress);
    // As storeAndShow, but a failure says that notDone was not done.
    QCoro::Task<> changeAndShow(std::function<QCoro::Task<AnalyteQc>(BiochemService &)> change, bool withProgress,
                                QString notDone);
    void apply(AnalyteQc qc);
    void snack(const QString &text, std::optional<QColor> color = std::nullopt);
    QString verifier() const;

    ControlLot m_lot;
    Analyte m_analyte;
    ControlsRepository *m_repo = nullptr;
    std::shared_ptr<BiochemService> m_service;
    QTimer *m_highlightTimer = nullptr;
    SeriesFold<HitSummary> m_hits;
    SeriesFold<std::optional<qsizetype>> m_pending; // the newest reject without an action
    // The entry stored last in the series: its id is the largest, since ids only grow and every
    // store of a lot and analyte passes the evaluation gate one at a time.
    SeriesFold<std::optional<qint64>> m_newestId;
};

} // namespace qc
