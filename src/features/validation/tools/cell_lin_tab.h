// The cell-counter linearity tool: tubes of a dilution series with their replicate counts, each
// expected on the straight line between the first and the last tube's reference; the first tube
// (the zero tube) always counts as acceptable.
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

struct CellLinInputs {
    QString ref1, refLast, bias, data;
};

struct CellLinResult {
    double limit = 0.0;
    QList<CellLinPoint> tubes;
    // The messages of the parameter fields: the two references refuse every figure (each tube's
    // expected value rests on them), the allowed bias every verdict.
    QString ref1Message, refLastMessage, biasMessage;
    QStringList dropped;    // data pieces that are not numbers
    bool readWhole = true;  // no data piece was dropped: the tubes may be judged
    bool inputOutOfRange = false;  // a data number beyond what the program carries
    QStringList outOfRangePieces;  // those numbers as typed

    int acceptedCount() const;
    // A tube too large for the arithmetic: no tube is shown or reported.
    bool outOfRange() const { return inputOutOfRange || ValidationCalc::outOfRange(tubes); }
    bool hasResults() const { return !tubes.isEmpty() && !outOfRange(); }
    // Every input read whole and in range: the tubes may be judged, saved and printed.
    bool judged() const { return readWhole && biasMessage.isEmpty(); }
};

class CellLinTabState : public QObject, public SavableToolHooks {
    Q_OBJECT
public:
    static constexpr double defaultBias = 5.0;

    explicit CellLinTabState(QWidget *tab);

    static CellLinResult calc(const CellLinInputs &in);
    CellLinResult calc() const;
    CellLinInputs inputs() const;

    static constexpr const char *kToolKey = "cell_linearity";
    static QString reportTitle();
    QString toolKey() const override { return QString::fromLatin1(kToolKey); }
    QString toolTitle() const override { return reportTitle(); }
    static std::optional<ToolReport> reportFor(const CellLinInputs &in);
    std::optional<ToolReport> buildReport() const override { return reportFor(inputs()); }
    OrderedJson payload() const override;
    SavableToolState *records() const { return m_records; }
    void applyPayload(const OrderedJson &payload) override;
    void clearInputs() override;

    TextField *ref1Controller() const { return m_ref1; }
    TextField *refLastController() const { return m_refLast; }
    TextField *biasController() const { return m_bias; }
    DataField *dataController() const { return m_data; }

Q_SIGNALS:
    void inputsChanged();

private:
    SavableToolState *m_records = nullptr;
    TextField *m_ref1, *m_refLast, *m_bias;
    DataField *m_data;
};

class CellLinTab : public ToolTab {
    Q_OBJECT
public:
    explicit CellLinTab(QWidget *parent = nullptr);
    CellLinTabState &state() const { return *m_state; }
    void refresh();

private:
    CellLinTabState *m_state = nullptr;
};

} // namespace qc
