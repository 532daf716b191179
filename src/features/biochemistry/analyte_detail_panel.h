// The panel of one analyte in one lot: the entry of a new result, the profile notice, the
// statistics tiles, the Levey-Jennings chart, the violated rules with the corrective-action
// panel, and the list of stored results with their actions.
#pragma once

#include "features/biochemistry/analyte_detail_state.h"
#include "features/biochemistry/corrective_action_fields.h"

#include <QLabel>
#include <QPushButton>

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace qc {

class AppCard;
class ElidedLabel;
class EntryRow;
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
    // A rebuild of the page for the same pair: new records, no new evaluation.
    void setRecords(ControlLot lot, Analyte analyte);

    // The parts, for tests and for the page.
    QLineEdit *valueField() const { return m_value; }
    QPushButton *saveButton() const { return m_save; }
    QComboBox *recorderBox() const { return m_recorderBox; }
    QLineEdit *recorderPlaceholder() const { return m_recorderEmpty; }
    LeveyJenningsChart *chart() const { return m_chart; }
    QWidget *cardsHost() const { return m_cards; }
    QList<EntryRow *> rows() const;
    EntryRow *rowOf(qint64 entryId) const;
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
    QWidget *profileNotice();
    QWidget *statsGrid(const AnalyteQc &qc);
    QWidget *violationsCard(const AnalyteQc &qc);
    QWidget *entriesCard(const AnalyteQc &qc);

    AnalyteDetailState *m_state = nullptr;
    ProgressRing *m_loadingRing = nullptr;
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
    ProgressRing *m_saveRing = nullptr;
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
    QPointer<ProgressRing> m_panelRing;
    int m_panelSuggestions = 0;
    bool m_rowsWide = true;
    QList<QPointer<EntryRow>> m_rows;
};

// One row of the results list.
class EntryRow : public QWidget {
    Q_OBJECT
public:
    EntryRow(EvaluatedPoint point, QString unit, bool wide, QWidget *parent = nullptr);
    const EvaluatedPoint &point() const { return m_point; }
    void setHighlighted(bool on);
    bool highlighted() const { return m_highlighted; }

    QPushButton *excludeButton() const { return m_exclude; }
    QPushButton *actionButton() const { return m_action; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void excludeClicked();
    void actionClicked();
    void editClicked();
    void deleteClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EvaluatedPoint m_point;
    bool m_highlighted = false;
    qreal m_glow = 0.0; // 0 plain, 1 highlighted
    QVariantAnimation *m_anim = nullptr;
    QPushButton *m_exclude = nullptr;
    QPushButton *m_action = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace qc
