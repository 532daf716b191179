// The state of the history and archive screen: the biochemistry results, violations and
// statistics of one material, lot, analyte and period, the archive and restore of a lot, and the
// saved hematology worksheets with their dialog and deletion.
#pragma once

#include "core/widgets/failure_notice.h"
#include "core/utils/stats.h"
#include "features/controls/controls_repository.h"
#include "features/hematology/hema_worksheet_row.h"
#include "features/history/hema_sheet_dialog.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace qc {

class HematologyRepository;
class ReadFailurePanel;

enum class RangePreset { thisMonth, lastMonth, last3, last6, all };

class HistoryPageState : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 k90DaysMs = 7776000000;
    static constexpr qint64 k180DaysMs = 15552000000;

    explicit HistoryPageState(QObject *parent = nullptr);

    // The screen over which dialogs and snack bars open.
    QPointer<QWidget> view;
    // Where the screen shows what it could not read: the biochemistry tab (its lists and the
    // period's results) and the hematology tab (the saved worksheets).
    QPointer<ReadFailurePanel> biochemFailure;
    QPointer<ReadFailurePanel> hemaFailure;

    ControlsRepository &repo();
    HematologyRepository &hemaRepo();

    QString tab = QStringLiteral("biochem");
    std::vector<ControlMaterial> materials;
    std::vector<ControlLot> lots;
    std::vector<Analyte> analytes;
    std::optional<ControlMaterial> material;
    std::optional<ControlLot> lot;
    std::optional<Analyte> analyte;
    RangePreset preset = RangePreset::thisMonth;
    std::vector<Entry> entries;
    sqlite::Rows violations;
    StatResult stats;
    std::optional<LotProfile> profile;  // the lot and analyte's, for the target's figures
    bool loading = false;
    std::vector<HemaWorksheetRow> hemaSheets;

    QCoro::Task<> loadMaterials();
    QCoro::Task<> loadHema();
    QCoro::Task<> onMaterial(std::optional<ControlMaterial> chosen);
    // Reads the entries and violations of the selection, holding its lot and analyte meanwhile,
    // so that no evaluation is seen half done. Only the newest reload stores what it read.
    QCoro::Task<> reload();
    void setTab(const QString &name);
    void selectLot(const ControlLot &chosen);
    void selectAnalyte(const Analyte &chosen);
    void setPreset(RangePreset chosen);

    QCoro::Task<> archiveLot();
    QCoro::Task<> unarchiveLot();
    QCoro::Task<> viewHema(HemaWorksheetRow row);
    QCoro::Task<> deleteHema(qint64 id);

    bool isAdmin() const;
    bool anyExcluded() const;
    // (from, to) of the preset at the moment now; both ends inclusive.
    static std::pair<std::optional<qint64>, std::optional<qint64>> range(RangePreset preset, qint64 now);
    std::pair<std::optional<qint64>, std::optional<qint64>> range() const;
    // The rules of the violations of this entry that carry the entry's own verdict.
    QStringList rulesFor(const Entry &entry) const;

    static QString presetLabel(RangePreset preset);
    static QString lotLabel(const ControlLot &lot);
    // "tn=… meanD=… SD=…", "CV=…٪ Mean=… SD=…" or "SD=… 2SD=…", "-" for a missing value.
    static QString hemaValueLine(const QString &testType, const nlohmann::ordered_json &result);
    // The dialog's lines of a stored summary (empty text: no lines); none when the summary is not
    // a JSON object of objects, and then the dialog does not open.
    // The payload (the sheet's texts) tells the parameters that had no data: they show "-".
    static std::optional<std::vector<HemaSheetLine>> hemaLines(const QString &testType, const QString &summary,
                                                               const QString &payload = QString());
    // The name in the worksheet list and the dialog's title.
    static QString hemaListName(const HemaWorksheetRow &row);
    static QString hemaDialogTitle(const QString &testType);
    static QString adminOnlyNotice();

Q_SIGNALS:
    void changed();

private:
    void clearResults();
    // Stores the violations read and indexes their rules by result.
    void setViolations(sqlite::Rows rows);
    void snack(const QString &text, std::optional<QColor> color = std::nullopt);

    ControlsRepository *m_repo = nullptr;
    HematologyRepository *m_hemaRepo = nullptr;
    quint64 m_reloadSeq = 0;
    // A failed read is told once, until a reading of the period succeeds again.
    FailureOnce m_readFailure;
    // Tells a failed read (inside its catch block) and leaves it in panel with its reading again.
    void readFailed(ReadFailurePanel *panel, const QString &key, const QString &notDone,
                    std::function<QCoro::Task<>()> readAgain);
    void readSucceeded(ReadFailurePanel *panel, const QString &key);
    // The violations' (verdict, rule) of each result, in the order of `violations`: every row of
    // the list asks for its own, so a scan of all of them per row would grow with their product.
    QHash<qint64, QList<std::pair<QString, QString>>> m_rulesByEntry;
};

} // namespace qc
