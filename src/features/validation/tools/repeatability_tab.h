// The repeatability tool: the CV of a run of replicates against an allowed CV that the tab
// remembers per test name.
#pragma once

#include "core/utils/stats.h"
#include "features/validation/records/record_json.h"
#include "features/validation/records/savable_tool_state.h"
#include "features/validation/report/tool_report.h"
#include "features/validation/tools/tool_tab.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace qc {

class DataField;
class TextField;

// What the tab shows and reports for its two input texts.
struct RepeatabilityResult {
    QList<double> values;
    StatResult stats;
    std::optional<double> limit;    // the allowed CV, when the field reads as a number above 0
    std::optional<bool> accepted;   // with a limit, at least 2 values and the data read whole
    bool few = false;               // 2 to 19 values
    QString cvMessage;              // the CV field refuses (not a number): no verdict, no report
    bool cvNotAboveZero = false;    // the CV field holds a number that is not above 0: no limit
    QStringList dropped;            // pieces of the data that are not numbers
    bool readWhole = true;          // no piece of the data was dropped: the result may be judged
    bool outOfRange = false;        // a value typed out of range, or statistics that are not finite
    QStringList outOfRangePieces;   // the values typed out of range

    // Enough for results and a report.
    bool hasResults() const { return stats.n >= 2 && !outOfRange; }
    // Every input read whole: the result may be judged, saved and printed.
    bool judged() const { return readWhole && cvMessage.isEmpty(); }
    // z of each value (0 when the SD is 0).
    QList<double> zScores() const;
    // Why the result is not valid (too few values), or none: then that is its verdict, not the
    // CV against the limit.
    std::optional<QString> notValid() const;
};

class RepeatabilityTabState : public QObject, public SavableToolHooks {
    Q_OBJECT
public:
    static constexpr int minCount = 20;

    explicit RepeatabilityTabState(QWidget *tab);

    static RepeatabilityResult calc(const QString &data, const QString &cv);
    RepeatabilityResult calc() const;
    // The memory's key of a test name: trimmed, lower case.
    static QString testKey(const QString &name);

    SavableToolState *records() const { return m_records; }
    // The fields (made by the state, placed by the tab).
    TextField *testField() const { return m_test; }
    TextField *cvController() const { return m_cv; }
    DataField *dataController() const { return m_data; }

    // Reads the remembered limits; what the user set since the tab started wins over what is read.
    QCoro::Task<> loadCvMap();
    // The user's edit of the test name: fills an empty CV field with the remembered limit.
    void onTestChanged();
    // Remembers the CV field's limit for the test (a number above 0 and a test name needed); the
    // stored memory gains or changes that one member, every other member stays.
    void rememberCv();
    const nlohmann::ordered_json &cvMap() const { return m_cvMap; }
    bool cvMapLoaded() const { return m_cvMapLoaded; }

    static constexpr const char *kToolKey = "repeatability";
    static QString reportTitle();
    QString toolKey() const override { return QString::fromLatin1(kToolKey); }
    QString toolTitle() const override { return reportTitle(); }
    // The test-name field is the record title and stands among the tab's own fields.
    bool showTitleField() const override { return false; }
    QString titleLabel() const override { return QStringLiteral("نام تست"); }
    QString titleHint() const override { return QString(); }
    // A save remembers the limit for the test name.
    void beforeSave() override { rememberCv(); }
    static std::optional<ToolReport> reportFor(const QString &data, const QString &cv);
    std::optional<ToolReport> buildReport() const override;
    std::optional<QString> notValidReason(const OrderedJson &payload) const override;
    OrderedJson payload() const override;
    void applyPayload(const OrderedJson &payload) override;
    void clearInputs() override;

    static QString settingsKey() { return QStringLiteral("repeatability_cv"); }

Q_SIGNALS:
    // An input changed: the results are due again.
    void inputsChanged();

private:
    QPointer<QWidget> m_tab;
    SavableToolState *m_records = nullptr;
    TextField *m_test = nullptr;
    TextField *m_cv = nullptr;
    DataField *m_data = nullptr;
    nlohmann::ordered_json m_cvMap = nlohmann::ordered_json::object();
    // Members set since the tab started; they win over what the first read returns.
    nlohmann::ordered_json m_setHere = nlohmann::ordered_json::object();
    bool m_cvMapLoaded = false;
};

class RepeatabilityTab : public ToolTab {
    Q_OBJECT
public:
    explicit RepeatabilityTab(QWidget *parent = nullptr);

    RepeatabilityTabState &state() const { return *m_state; }
    // Rebuilds the results from the fields.
    void refresh();

private:
    RepeatabilityTabState *m_state = nullptr;
};

} // namespace qc
