// The method-comparison tool: least-squares regression of a test method (Y) on a reference
// method (X), the slope's confidence interval, proportional and constant bias, and the bias at
// medical decision levels against an allowed error.
#pragma once

#include "features/validation/records/record_json.h"
#include "features/validation/records/savable_tool_state.h"
#include "features/validation/report/tool_report.h"
#include "features/validation/tools/tool_tab.h"
#include "features/validation/validation_calc.h"

#include <QPointer>
#include <QList>
#include <QObject>

#include <optional>

namespace qc {


class DataField;
class TextField;

struct RegressionInputs {
    QString data, levels, err;
};

struct RegressionCalc {
    RegressionResult result;
    QList<double> xs, ys, levels;
    QString errMessage;          // the allowed error's field refuses the verdicts at the levels
    QStringList levelsDropped;   // pieces of the levels that are not numbers
    QStringList dropped;         // pieces of the data that are not numbers
    int shortLines = 0;
    // Read whole, so that what rests on them may be judged: the pairs (every figure: a piece that
    // was not read breaks the pairing of its line), the levels (the verdicts at the levels).
    bool dataWhole = true, levelsWhole = true;
    // Numbers typed beyond what the program carries: nothing is shown.
    bool dataOutOfRange = false, levelsInputOutOfRange = false;
    QStringList dataOutOfRangePieces, levelsOutOfRangePieces;  // those numbers as typed

    // The line, or a decision level, was too large for the arithmetic.
    bool outOfRange() const { return dataOutOfRange || levelsOutOfRange() || result.outOfRange; }
    bool levelsOutOfRange() const { return levelsInputOutOfRange || ValidationCalc::outOfRange(result.levels); }
    // Enough pairs read whole, and all of it within the arithmetic's range.
    bool hasResults() const { return dataWhole && result.n >= 3 && !outOfRange(); }
    // The levels may be judged against the allowed error.
    bool levelsJudged() const { return levelsWhole && errMessage.isEmpty(); }
};

class RegressionTabState : public QObject, public SavableToolHooks {
    Q_OBJECT
public:
    static constexpr double defaultError = 2.0;
    static constexpr const char *kToolKey = "regression";

    explicit RegressionTabState(QWidget *tab);

    static RegressionCalc calc(const RegressionInputs &in);
    RegressionCalc calc() const { return calc(inputs()); }
    RegressionInputs inputs() const;

    static QString reportTitle();
    QString toolKey() const override { return QString::fromLatin1(kToolKey); }
    QString toolTitle() const override { return reportTitle(); }
    static std::optional<ToolReport> reportFor(const RegressionInputs &in);
    std::optional<ToolReport> buildReport() const override { return reportFor(inputs()); }
    std::optional<QString> notValidReason(const OrderedJson &payload) const override;
    OrderedJson payload() const override;
    void applyPayload(const OrderedJson &payload) override;
    void clearInputs() override;
    SavableToolState *records() const { return m_records; }

    DataField *dataController() const { return m_data; }
    TextField *levelsController() const { return m_levels; }
    TextField *errController() const { return m_err; }

Q_SIGNALS:
    void inputsChanged();

private:
    SavableToolState *m_records = nullptr;
    DataField *m_data = nullptr;
    TextField *m_levels = nullptr;
    TextField *m_err = nullptr;
};

class RegressionTab : public ToolTab {
    Q_OBJECT
public:
    explicit RegressionTab(QWidget *parent = nullptr);
    RegressionTabState &state() const { return *m_state; }
    void refresh();

private:
    RegressionTabState *m_state = nullptr;
};

} // namespace qc
