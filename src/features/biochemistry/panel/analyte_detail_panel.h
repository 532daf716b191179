// The panel of one analyte in one lot: the entry of a new result, the profile notice, the
// statistics tiles, the Levey-Jennings chart, the violated rules with the corrective-action
// panel, and the list of stored results with their actions.
#pragma once

#include "features/biochemistry/panel/analyte_detail_state.h"
#include "features/biochemistry/panel/corrective_action_fields.h"
#include "core/widgets/scroll_keeper.h"

#include <QLabel>
#include <QPushButton>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace qc {

class AppCard;
class BusyButton;
class ElidedLabel;
class EntryListView;
class FieldHold;
class ReadFailurePanel;
class LeveyJenningsChart;
class ProgressRing;

class AnalyteDetail : public QWidget {
    Q_OBJECT
public:
    // The identity the page gives a panel: lot id, "-", analyte id.
    static QString identity(qint64 lotId, qint64 analyteId);

    AnalyteDetail(ControlLot lot, Analyte analyte, std::function<void()> onChanged, QWidget *parent = nullptr);
    ~AnalyteDetail() override;

    AnalyteDetailState &state() { return *m_state; }
    ReadFailurePanel *readFailure() const { return m_failure; }
    // A rebuild of the page for the same pair: new records, no new evaluation.
    void setRecords(ControlLot lot, Analyte analyte);

    // The parts, for tests and for the page.
    QLineEdit *valueField() const { return m_value; }
    QPushButton *saveButton() const { return m_save; }
    QComboBox *recorderBox() const { return m_recorderBox; }
    QLineEdit *recorderPlaceholder() const { return m_recorderEmpty; }
    LeveyJenningsChart *chart() const { return m_chart; }
    QWidget *cardsHost() const { return m_cards; }
    // The results list: a model painted row by row.
    EntryListView *entryList() const { return m_entryList; }
    CorrectiveActionFields *panelFields() const { return m_panelFields; }
    QLabel *panelCounter() const { return m_panelCounter; }
    QPushButton *panelSaveButton() const { return m_panelSave; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildEntryCard();
    void layoutEntryCard();
    void refreshEntryCard();
    void refreshRecorder();
    void rebuildCards();
    void refreshActions();
    void refreshHighlight();
    void scrollTo(qint64 entryId);
    // Where a result row stands in the page around the panel (for keeping it in place).
    ScrollKeeper::Place rowPlace(qint64 entryId) const;
    QWidget *profileNotice();
    QWidget *statsGrid(const QList<StatTile> &tiles);
    QWidget *violationsCard(const AnalyteQc &qc);
    // What the violations card shows, told apart: a card is made anew only when this changes.
    QString violationsSignature(const AnalyteQc &qc);
    void buildEntriesCard();
    void refreshEntries(const AnalyteQc &qc);

    AnalyteDetailState *m_state = nullptr;
    ProgressRing *m_loadingRing = nullptr;
    ReadFailurePanel *m_failure = nullptr;
    QWidget *m_content = nullptr;
    AppCard *m_entryCard = nullptr;
    QGridLayout *m_entryGrid = nullptr;
    ElidedLabel *m_valueLabel = nullptr;
    QLineEdit *m_value = nullptr;
    QWidget *m_recorderBlock = nullptr;
    QComboBox *m_recorderBox = nullptr;
    QLineEdit *m_recorderEmpty = nullptr;
    QStringList m_recorderNames;
    QPushButton *m_save = nullptr;
    BusyButton *m_saveBusy = nullptr;
    int m_entryWide = -1;
    AppCard *m_chartCard = nullptr;
    LeveyJenningsChart *m_chart = nullptr;
    QWidget *m_cards = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    QWidget *m_topCards = nullptr;
    QWidget *m_bottomCards = nullptr;
    QPointer<CorrectiveActionFields> m_panelFields;
    QPointer<QLabel> m_panelCounter;
    QPointer<QPushButton> m_panelSave;
    QPointer<BusyButton> m_panelBusy;
    // The panel's ticks and text while they are stored, and the fields so held.
    std::unique_ptr<FieldHold> m_panelHold;
    QPointer<QWidget> m_panelHeld;
    int m_panelSuggestions = 0;
    // The cards above the chart and the violations card stay while what they show stays; the
    // tiles' values change in place.
    QString m_topSignature;
    QList<QPointer<QLabel>> m_statValues;
    QString m_violationsSignature;
    bool m_rowsWide = true;
    AppCard *m_entriesCard = nullptr;
    QWidget *m_entriesEmpty = nullptr;
    QLabel *m_entriesTitle = nullptr;
    EntryListView *m_entryList = nullptr;
    QPushButton *m_showAll = nullptr;
};

} // namespace qc
