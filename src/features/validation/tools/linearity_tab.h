// The biochemistry linearity tool: mixes of a high and a low pool in a fixed total volume, each
// judged by its total error against the allowed total error, and the upper limit of linearity.
#pragma once

#include "features/validation/records/record_json.h"
#include "features/validation/records/savable_tool_state.h"
#include "features/validation/report/tool_report.h"
#include "features/validation/tools/tool_tab.h"
#include "features/validation/validation_calc.h"

#include <QPointer>
#include <QList>
#include <QObject>
#include <QWidget>

#include <optional>

namespace qc {


class DataField;
class TextField;

struct LinearityInputs {
    QString high, low, volume, cv, tea, data;
};

struct LinearityResult {
    double limit = 0.0;
    QList<LinearityPoint> points;
    QList<double> volumes;
    // The messages of the parameter fields: high, low and the CV refuse every figure (each point's
    // expected value and total error rest on them), the TEa every verdict.
    QString highMessage, lowMessage, cvMessage, teaMessage;
    bool volumeInvalid = false;  // not a number above 0: no points at all
    QString volumeMessage;       // why, when it is
    bool inputOutOfRange = false;  // a data number beyond what the program carries
    QStringList outOfRangePieces;  // those numbers as typed
    QStringList dropped;         // data pieces that are not numbers
    int shortLines = 0;          // lines (not blank) with fewer than two numbers
    bool readWhole = true;       // no piece of the data was dropped: the points may be judged

    int acceptedCount() const;
    // A point too large for the arithmetic: no point is shown or reported.
    bool outOfRange() const { return inputOutOfRange || ValidationCalc::outOfRange(points); }
    bool hasResults() const { return !points.isEmpty() && !outOfRange(); }
    // Every input read whole and in range: the points may be judged, saved and printed.
    bool judged() const { return readWhole && teaMessage.isEmpty(); }
};

class LinearityTabState : public QObject, public SavableToolHooks {
    Q_OBJECT
public:
    explicit LinearityTabState(QWidget *tab);

    static LinearityResult calc(const LinearityInputs &in);
    LinearityResult calc() const;
    LinearityInputs inputs() const;

    static constexpr const char *kToolKey = "linearity";
    static QString reportTitle();
    QString toolKey() const override { return QString::fromLatin1(kToolKey); }
    QString toolTitle() const override { return reportTitle(); }
    static std::optional<ToolReport> reportFor(const LinearityInputs &in);
    std::optional<ToolReport> buildReport() const override { return reportFor(inputs()); }
    OrderedJson payload() const override;
    SavableToolState *records() const { return m_records; }
    void applyPayload(const OrderedJson &payload) override;
    void clearInputs() override;

    TextField *highController() const { return m_high; }
    TextField *lowController() const { return m_low; }
    TextField *volumeController() const { return m_volume; }
    TextField *cvController() const { return m_cv; }
    TextField *teaController() const { return m_tea; }
    DataField *dataController() const { return m_data; }

Q_SIGNALS:
    void inputsChanged();

private:
    SavableToolState *m_records = nullptr;
    TextField *m_high, *m_low, *m_volume, *m_cv, *m_tea;
    DataField *m_data;
};

class LinearityTab : public ToolTab {
    Q_OBJECT
public:
    explicit LinearityTab(QWidget *parent = nullptr);
    LinearityTabState &state() const { return *m_state; }
    void refresh();

private:
    LinearityTabState *m_state = nullptr;
};

} // namespace qc
