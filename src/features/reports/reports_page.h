// The report screen: the choices of the combined quality-control report and its button, which
// builds the report and opens the print dialog with it.
#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qc {

class AppCard;
class ReadFailurePanel;
class FlowLayout;
class BusyButton;
class ReportsPageState;

class ReportsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportsPage(QWidget *parent = nullptr);
    ReportsPageState &state() const { return *m_state; }
    ReadFailurePanel *readFailure() const { return m_failure; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void refresh();
    void refreshCombos();
    void refreshChips();
    // Fills a drop-down when its ids changed and selects `current` (none: no selection).
    static void syncBox(QComboBox *box, std::vector<qint64> &shown, const std::vector<qint64> &ids,
                        const QStringList &names, std::optional<qint64> current);

    ReportsPageState *m_state = nullptr;
    QCheckBox *m_biochemOn = nullptr;
    QCheckBox *m_hemaOn = nullptr;
    AppCard *m_biochemCard = nullptr;
    AppCard *m_optionsCard = nullptr;
    AppCard *m_hemaCard = nullptr;
    QComboBox *m_materialBox = nullptr;
    QComboBox *m_lotBox = nullptr;
    ReadFailurePanel *m_failure = nullptr;
    QCheckBox *m_allAnalytes = nullptr;
    QLabel *m_chipsHint = nullptr;
    QWidget *m_chipsHost = nullptr;
    FlowLayout *m_chipsFlow = nullptr;
    std::vector<qint64> m_chipIds;
    std::vector<qint64> m_materialIds;
    std::vector<qint64> m_lotIds;
    QList<QCheckBox *> m_optionChecks;
    QList<QCheckBox *> m_hemaChecks;
    QPushButton *m_button = nullptr;
    BusyButton *m_busy = nullptr;
};

} // namespace qc
