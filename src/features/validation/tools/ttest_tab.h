// The paired t-test tool: reference and laboratory values in pairs, judged by the t statistic
// of their differences against the critical t.
#pragma once

#include "features/validation/records/record_json.h"
#include "features/validation/records/savable_tool_state.h"
#include "features/validation/report/tool_report.h"
#include "features/validation/tools/tool_tab.h"
#include "features/validation/validation_calc.h"

#include <QList>
#include <QObject>

#include <optional>

namespace qc {

class DataField;

struct TTestCalc {
    QList<double> test;
    std::optional<BiochemTTest> result;  // from 2 pairs
    QList<double> reference;
    QStringList dropped;  // pieces of the data that are not numbers
    int shortLines = 0;
    // No piece of the data was dropped. While one was, nothing is shown: a piece missing from a
    // line breaks the pairing of its line.
    bool readWhole = true;
    bool inputOutOfRange = false;  // a number typed beyond what the program carries
    QStringList outOfRangePieces;  // those numbers as typed

    bool outOfRange() const { return inputOutOfRange || (result && result->outOfRange); }
    // From 2 pairs read whole, all of it within the arithmetic's range.
    bool hasResults() const { return readWhole && result && !outOfRange(); }
};

class TTestTabState : public QObject, public SavableToolHooks {
    Q_OBJECT
public:
    static constexpr const char *kToolKey = "ttest";

    explicit TTestTabState(QWidget *tab);

    static TTestCalc calc(const QString &data);
    TTestCalc calc() const;
    // |t| with 3 decimals; "∞" for a difference without spread.
    static QString tText(const BiochemTTest &t);

    static QString reportTitle();
    QString toolKey() const override { return QString::fromLatin1(kToolKey); }
    QString toolTitle() const override { return reportTitle(); }
    static std::optional<ToolReport> reportFor(const QString &data);
    std::optional<ToolReport> buildReport() const override;
    OrderedJson payload() const override;
    void applyPayload(const OrderedJson &payload) override;
    void clearInputs() override;
    SavableToolState *records() const { return m_records; }
    DataField *dataController() const { return m_data; }

Q_SIGNALS:
    void inputsChanged();

private:
    SavableToolState *m_records = nullptr;
    DataField *m_data = nullptr;
};

class TTestTab : public ToolTab {
    Q_OBJECT
public:
    explicit TTestTab(QWidget *parent = nullptr);
    TTestTabState &state() const { return *m_state; }
    void refresh();

private:
    TTestTabState *m_state = nullptr;
};

} // namespace qc
