// The CBC worksheet tabs: one frame (information card, a card per parameter with its two
// fields and live result line, the save buttons, the advice and the history) shared by the
// T-Brittin, duplicate and replicate sheets.
#pragma once

#include "core/widgets/deferred_rebuild.h"
#include "features/hematology/hema_recommendations.h"
#include "features/hematology/worksheet_tab_state.h"

#include <QCoroTask>
#include <QScrollArea>

#include <array>
#include <memory>

class QPushButton;
class QVBoxLayout;

namespace qc {

class AppCard;
class FieldHold;
class HematologyRepository;
class ReadFailurePanel;
class TextField;

class WorksheetTab : public QScrollArea {
    Q_OBJECT
public:
    explicit WorksheetTab(std::unique_ptr<WorksheetTabState> state, QWidget *parent = nullptr);
    ~WorksheetTab() override;

    WorksheetTabState &state() const { return *m_state; }
    TextField *field(std::size_t param, int side) const { return m_fields[param][std::size_t(side)]; }
    CbcTexts texts(int side) const;
    QWidget *resultLine(std::size_t param) const { return m_lines[param]; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *newSheetButton() const { return m_newSheet; }
    bool isBusy() const { return m_busy; }
    // The history has been read at least once.
    bool historyLoaded() const { return m_historyLoaded; }
    ReadFailurePanel *historyReadFailure() const { return m_historyFailure; }

    // A press while a save or delete runs is not taken and says so, as is loading a sheet or
    // starting a new one while a save runs; a save while a field shows a message does nothing
    // (that field gets the focus).
    QCoro::Task<> save();
    void loadRow(const HemaWorksheetRow &row);
    void newSheet();
    QCoro::Task<> deleteRow(qint64 id);
    QCoro::Task<> refreshHistory();
    // What a failed reading of the saved sheets says.
    static QString historyNotRead();

protected:
    void changeEvent(QEvent *event) override;

    // What a kind of sheet does beyond the common frame.
    virtual void fieldEdited(std::size_t, int) {}
    virtual QString loadedText(std::size_t, int, const std::optional<QString> &stored) const
    {
        return stored.value_or(QString());
    }
    virtual QString newSheetText(std::size_t, int) const { return {}; }

    AppCard *infoCardWidget() const { return m_info; }
    static HematologyRepository &repo();

private:
    void fieldChanged(std::size_t param, int side);
    void updateLine(std::size_t param);
    void updateAdvice();
    void updateMode();
    void rebuildHistory();

    std::unique_ptr<WorksheetTabState> m_state;
    std::array<std::array<TextField *, 2>, cbcParams.size()> m_fields{};
    std::array<QWidget *, cbcParams.size()> m_lines{};
    std::array<std::optional<ParamView>, cbcParams.size()> m_shown{};
    QVBoxLayout *m_column = nullptr;
    AppCard *m_info = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_newSheet = nullptr;
    QWidget *m_adviceHost = nullptr;
    QWidget *m_advice = nullptr;
    std::optional<HemaAdvice> m_adviceShown;
    QWidget *m_historyHost = nullptr;
    QWidget *m_history = nullptr;
    ReadFailurePanel *m_historyFailure = nullptr;
    // The history's icons are tinted for one theme: made anew after a theme change.
    DeferredRebuild m_retintHistory;
    bool m_busy = false;
    // The fields, while a save writes them.
    std::unique_ptr<FieldHold> m_hold;
    bool m_historyLoaded = false;
};

class TBrittinTab : public WorksheetTab {
    Q_OBJECT
public:
    TBrittinTab(TBrittinConfig config, QString testType, QWidget *parent = nullptr);

    const TBrittinConfig config;
    const QString testType;
};

class DuplicateCbcTab : public WorksheetTab {
    Q_OBJECT
public:
    explicit DuplicateCbcTab(QWidget *parent = nullptr);
};

class ReplicateCbcTab : public WorksheetTab {
    Q_OBJECT
public:
    explicit ReplicateCbcTab(QWidget *parent = nullptr);

    ReplicateCbcTabState &replicate() const { return static_cast<ReplicateCbcTabState &>(state()); }
    QPushButton *resetButton() const { return m_reset; }
    bool cvLoaded() const { return m_cvLoaded; }

    QCoro::Task<> loadCvDefaults();
    void persistCv(std::size_t param);
    // Throws when "{}" cannot be stored, with the remembered limits kept in force as they were.
    QCoro::Task<> resetCvDefaults();
    // What a failed store of the remembered limits says.
    static QString cvNotKept();
    // What a failed reset of the remembered limits says.
    static QString cvNotReset();

    static QString settingKey() { return QStringLiteral("hema_replicate_cv"); }

protected:
    void fieldEdited(std::size_t param, int side) override;
    QString loadedText(std::size_t param, int side, const std::optional<QString> &stored) const override;
    QString newSheetText(std::size_t param, int side) const override;

private:
    void writeCv();

    QPushButton *m_reset = nullptr;
    bool m_cvLoaded = false;
    bool m_writePending = false;
    bool m_resetDone = false;
    std::array<bool, cbcParams.size()> m_cvEdited{};
};

} // namespace qc
