// The ELISA check: the precision (CV) of one level's replicates against an allowed CVa, and the
// recovery of a serial 1:2 dilution series against 80 to 120 percent, on one screen.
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

class QVBoxLayout;

namespace qc {


class DataField;
class ResultsTable;
class TextField;

struct ElisaInputs {
    QString prec, cva, lin;
};

struct ElisaCalc {
    QList<ElisaLinPoint> dilutions;
    ElisaPrecision precision;
    QList<double> replicates;
    double cva = 2.0;    // the default of an empty field
    QString cvaMessage;  // the CVa's field refuses the precision's verdict
    QStringList precDropped, linDropped;  // pieces of the lists that are not numbers
    // Each list read whole, so that its part may be judged.
    bool precWhole = true, linWhole = true;
    bool precOutOfRange = false, linOutOfRange = false;  // numbers typed beyond what is carried
    QStringList precOutOfRangePieces, linOutOfRangePieces;  // those numbers as typed

    // The precision may be judged against the CVa.
    bool precisionJudged() const { return precWhole && cvaMessage.isEmpty(); }

    bool hasPrecision() const { return replicates.size() >= 2; }
    bool hasDilutions() const { return !dilutions.isEmpty(); }
    // Either part too large for the arithmetic: neither part is shown or reported.
    bool precisionOutOfRange() const { return precOutOfRange || precision.outOfRange; }
    bool dilutionsOutOfRange() const { return linOutOfRange || ValidationCalc::outOfRange(dilutions); }
    bool outOfRange() const { return precisionOutOfRange() || dilutionsOutOfRange(); }
};

class ElisaTabState : public QObject, public SavableToolHooks {
    Q_OBJECT
public:
    static constexpr double defaultCva = 2.0;
    static constexpr const char *kToolKey = "elisa";

    explicit ElisaTabState(QWidget *tab);

    static ElisaCalc calc(const ElisaInputs &in);
    ElisaCalc calc() const { return calc(inputs()); }
    static double cvaValue(const QString &text);
    ElisaInputs inputs() const;
    // "1:" followed by 2 to the power i, written out exactly.
    static QString dilutionLabel(int i);
    // The labels of the first n dilutions (dilutionLabel of 0 .. n - 1), each power made from the
    // one before by one doubling, so that n labels cost their digits and no more.
    static QStringList dilutionLabels(int n);

    static QString reportTitle();
    QString toolKey() const override { return QString::fromLatin1(kToolKey); }
    QString toolTitle() const override { return reportTitle(); }
    QString titleLabel() const override { return QStringLiteral("عنوان (نام کیت، تست یا سطح کنترل)"); }
    QString titleHint() const override { return QStringLiteral("مثلاً: HBsAg — کیت شرکت X، سری ساخت 123"); }
    static std::optional<ToolReport> reportFor(const ElisaInputs &in);
    std::optional<ToolReport> buildReport() const override { return reportFor(inputs()); }
    OrderedJson payload() const override;
    void applyPayload(const OrderedJson &payload) override;
    void clearInputs() override;
    SavableToolState *records() const { return m_records; }

    DataField *precController() const { return m_prec; }
    TextField *cvaController() const { return m_cva; }
    DataField *linController() const { return m_lin; }

Q_SIGNALS:
    void inputsChanged();

private:
    SavableToolState *m_records = nullptr;
    DataField *m_prec = nullptr;
    TextField *m_cva = nullptr;
    DataField *m_lin = nullptr;
};

class ElisaTab : public ToolTab {
    Q_OBJECT
public:
    explicit ElisaTab(QWidget *parent = nullptr);
    ElisaTabState &state() const { return *m_state; }
    void refresh();

private:
    ElisaTabState *m_state = nullptr;
    // The parts of the two input cards that each change rebuilds.
    QWidget *m_precResults = nullptr;
    QWidget *m_linResults = nullptr;
    ResultsTable *m_linTable = nullptr;  // in m_linResults while there are dilutions
};

} // namespace qc
