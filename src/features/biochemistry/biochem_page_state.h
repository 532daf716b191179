// The state of the biochemistry page: the materials with their lots and analytes, the selection,
// the two analyte flags and the master-data actions.
#pragma once

#include "features/controls/analyte.h"
#include "features/controls/control_lot.h"
#include "features/controls/control_material.h"
#include "features/controls/controls_repository.h"

#include <QCoroTask>
#include <QColor>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>
#include <optional>

class QWidget;

namespace qc {

class ReadFailurePanel;

class BiochemPageState : public QObject {
    Q_OBJECT
public:
    static inline const QString kFlagCv = QStringLiteral("biochem_flag_cv");
    static inline const QString kFlagWestgard = QStringLiteral("biochem_flag_westgard");

    explicit BiochemPageState(QObject *parent = nullptr);

    // The screen over which dialogs and snack bars open.
    QPointer<QWidget> view;
    // Where the page says that its list of materials could not be read.
    QPointer<ReadFailurePanel> failure;

    ControlsRepository &repo();

    // ---- fields ----
    std::vector<ControlMaterial> materials;
    std::optional<ControlMaterial> material;
    std::vector<ControlLot> lots;
    std::optional<ControlLot> lot;
    std::vector<Analyte> analytes;
    std::optional<Analyte> analyte;
    bool loading = true;
    bool showArchived = false;
    bool flagCv = false;
    bool flagWestgard = false;
    std::map<qint64, AnalyteStatus> status;

    // ---- loading and selection ----
    QCoro::Task<> loadFlagSettings();
    QCoro::Task<> loadMaterials();
    // The page's first reading: both of the above, started at once. When both fail (a file that
    // cannot be read fails both) the user is told once, of the materials; a failure of the flags
    // alone is told after the materials are read. Nothing of a failure escapes it.
    QCoro::Task<> loadOpening();
    QCoro::Task<> selectMaterial(ControlMaterial material);
    QCoro::Task<> loadStatus();
    // What the analyte panel reports after each of its evaluations of a lot and analyte: the
    // selected lot read again (an automatic profile may have turned it active) and the flags of
    // that one analyte, from the statistics of the included values the evaluation computed and
    // its open violations counted for the pair. Without the statistics the lot's flags are read
    // again whole. The lot and the count the evaluation read beside its series are taken as they
    // are; only what it does not carry is read.
    QCoro::Task<> analyteChanged(qint64 lotId, qint64 analyteId, std::optional<StatResult> included,
                                 std::optional<ControlLot> lotRead = std::nullopt,
                                 std::optional<qint64> openViolations = std::nullopt);
    void restoreSelection(std::optional<qint64> lotId, std::optional<qint64> analyteId);
    void selectLot(const ControlLot &lot);
    void selectAnalyte(const Analyte &analyte);
    void back();
    void setShowArchived(bool on);

    // ---- actions ----
    QCoro::Task<> togglePin(ControlMaterial material);
    QCoro::Task<> addMaterial();
    QCoro::Task<> editMaterial();
    QCoro::Task<> addLot();
    QCoro::Task<> archiveLot();
    QCoro::Task<> unarchiveLot();
    QCoro::Task<> editLot();
    QCoro::Task<> deleteLot();
    QCoro::Task<> addAnalyte();
    QCoro::Task<> editAnalyte();
    QCoro::Task<> deleteAnalyte();
    QCoro::Task<> setFlag(QString key, bool on);
    // Turns the flag over from what it is now.
    QCoro::Task<> toggleFlag(QString key);

    // What a failed read of the page says: a reload after an action or a change of selection,
    // the first reading of the materials, the reading of the two flags.
    static QString refreshNotDone();
    static QString materialsNotRead();
    static QString flagsNotRead();

    // ---- rules of the screen ----
    std::vector<ControlLot> visibleLots() const;
    bool isAdmin() const;
    bool cvHigh(const Analyte &analyte) const;
    bool hasViolation(const Analyte &analyte) const;
    // What the analyte's chip shows: its CV dot and its dashed border, each while its flag is on.
    bool showsCvDot(const Analyte &analyte) const { return flagCv && cvHigh(analyte); }
    bool showsDashed(const Analyte &analyte) const { return flagWestgard && hasViolation(analyte); }
    // The tooltip of an analyte chip (empty without a flag).
    QString chipTooltip(const Analyte &analyte) const;
    // The message shown in place of the analyte panel, or none when the panel is shown.
    std::optional<QString> detailMessage() const;
    static QString lotChipLabel(const ControlLot &lot);
    static QString materialSubtitle(const ControlMaterial &material);

Q_SIGNALS:
    void changed();
    // Only `status` changed: the analytes' flags, not what the page lists.
    void flagsChanged();

private:
    // Flags the user set since the page opened: the stored values read at the opening no longer apply.
    bool m_flagCvChosen = false;
    bool m_flagWestgardChosen = false;
    // Reads the selected material again; nothing when none is selected.
    QCoro::Task<> reselectMaterial();
    // Reads the material again, then selects the lot with this id when it is listed.
    QCoro::Task<> reloadSelecting(qint64 lotId);
    // Asks, removes, forgets the selection and reads the material again.
    QCoro::Task<> confirmDelete(QString title, QString text, QString notDone, std::function<QCoro::Task<>()> remove,
                                std::function<void()> forget);
    void snack(const QString &text, std::optional<QColor> color = std::nullopt);
    std::optional<const AnalyteStatus *> statusOf(const Analyte &analyte) const;
    ControlsRepository *m_repo = nullptr;
};

} // namespace qc
