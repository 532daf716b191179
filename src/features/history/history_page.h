// The history module's page: the biochemistry tab (a material, lot, analyte and period with its
// statistics, violations and results; archive and restore of the lot) and the hematology tab
// (the saved worksheets, each shown in a dialog or deleted).
#pragma once

#include "features/history/history_page_state.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qc {

class Chip;
class ComboBox;
class FlowLayout;
class GrowingList;
class ReadFailurePanel;

class HistoryPage : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPage(QWidget *parent = nullptr);

    HistoryPageState &state() { return *m_state; }
    ComboBox *materialBox() const { return m_materialBox; }
    ComboBox *lotBox() const { return m_lotBox; }
    ComboBox *analyteBox() const { return m_analyteBox; }
    GrowingList *entryList() const { return m_entryList; }
    QScrollArea *scrollArea() const { return m_scroll; }
    ReadFailurePanel *biochemReadFailure() const { return m_biochemFailure; }
    ReadFailurePanel *hemaReadFailure() const { return m_hemaFailure; }

    // "تأییدنشده — خارج از محاسبات"
    static QString excludedBadgeText();

private:
    void redraw();
    // Runs an action on the lot chosen with its card of choices held in place on the screen.
    QCoro::Task<> keepingChoices(std::function<QCoro::Task<>()> action);
    void fillChoices();
    void rebuildActions();
    void rebuildResults();
    void rebuildHema();
    QWidget *mini(const QString &label, const QString &value, const QString &icon, const QColor &color,
                  QWidget *parent);
    QWidget *violationLine(const sqlite::Row &row, QWidget *parent);
    QWidget *entryBox(const Entry &entry, QWidget *parent);
    QWidget *hemaCard(const HemaWorksheetRow &row, QWidget *parent);

    HistoryPageState *m_state = nullptr;
    QScrollArea *m_scroll = nullptr;
    Chip *m_biochemChip = nullptr;
    Chip *m_hemaChip = nullptr;
    QWidget *m_biochem = nullptr;
    QWidget *m_hema = nullptr;
    QVBoxLayout *m_hemaLayout = nullptr;
    ReadFailurePanel *m_biochemFailure = nullptr;
    ReadFailurePanel *m_hemaFailure = nullptr;
    ComboBox *m_materialBox = nullptr;
    ComboBox *m_lotBox = nullptr;
    ComboBox *m_analyteBox = nullptr;
    QString m_choiceSignature;
    QWidget *m_actions = nullptr;
    FlowLayout *m_actionsFlow = nullptr;
    QVBoxLayout *m_results = nullptr;
    GrowingList *m_entryList = nullptr;
};

} // namespace qc
