// The bias, total error and sigma tool: one row per test of an external quality round (the
// laboratory's result, the peer-group mean, the laboratory CV and the allowed total error),
// judged row by row, with a sigma bar chart.
#pragma once

#include "features/validation/records/record_json.h"
#include "features/validation/records/savable_tool_state.h"
#include "features/validation/report/tool_report.h"
#include "core/utils/numbers.h"
#include "core/widgets/text_field.h"
#include "features/validation/tools/tool_tab.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace qc {

class AppCard;
class SigmaBarChart;
class TextField;

// A typed number: Persian and Arabic-Indic digits, "٫" and "−" are read as their ASCII forms.
std::optional<double> parseLabNumber(const QString &text);
// The same text read by the program's number rule, out of range included.
NumberInput readLabNumber(const QString &text);

struct BiasTeSigma {
    double bias = 0, te = 0, sigma = 0;
};

struct BiasTeSigmaItem {
    int index = 0;  // among the evaluated rows, from 1
    QString name;
    double lab = 0, group = 0, cv = 0, tea = 0;
    BiasTeSigma result;
};

// One row of the input card; its editor is a lasting widget named "bts-row-{id}".
struct InputRow {
    int id = 0;
    QPointer<QWidget> editor;
    QPointer<TextField> name, lab, group, cv, tea;

    QList<TextField *> all() const { return {name, lab, group, cv, tea}; }
    bool isEmpty() const;
    OrderedJson toJson() const;
    void fill(const OrderedJson &object);
    void dispose();
};

struct BiasTeSigmaCalc {
    QList<BiasTeSigmaItem> items;
    QStringList messages;
    // A row's values were too large for the arithmetic: no row is shown or reported.
    bool outOfRange = false;
    // The message of the first row with a value typed that is not a number, and where it stands
    // (the row's position and its field, 1 lab to 4 TEa): the other rows are shown, but nothing
    // is saved or printed while a typed value was not read.
    QString refusal;
    int refusedRow = -1, refusedField = 0;
    // Every (row position, field) whose typed value was refused, to be marked; the messages of
    // those refusals, and of those among them out of range.
    QList<QPair<int, int>> refusedFields;
    QStringList refusals, outOfRangeMessages;

    bool hasResults() const { return !items.isEmpty() && !outOfRange; }
};

class BiasTeSigmaTabState : public QObject, public SavableToolHooks {
    Q_OBJECT
public:
    static constexpr const char *kToolKey = "bias_te_sigma";

    explicit BiasTeSigmaTabState(QWidget *tab);
    ~BiasTeSigmaTabState() override;

    // The rows' texts, evaluated (rows as lab, group, cv, tea and name texts in screen order).
    struct RowTexts {
        QString name, lab, group, cv, tea;
    };
    static BiasTeSigmaCalc calc(const QList<RowTexts> &rows);
    BiasTeSigmaCalc calc() const;
    static QString sigmaText(double sigma, bool markNegative);
    // The name of a row's value by its field (1 lab to 4 TEa), as its messages say it.
    static QString valueName(int field);

    static QString reportTitle();
    QString toolKey() const override { return QString::fromLatin1(kToolKey); }
    QString toolTitle() const override { return reportTitle(); }
    QString titleLabel() const override { return QStringLiteral("عنوان (مثلاً نام برنامه یا دوره‌ی کنترل کیفی خارجی)"); }
    QString titleHint() const override { return QStringLiteral("مثلاً: کنترل کیفی خارجی بیوشیمی — دوره‌ی بهار"); }
    static std::optional<ToolReport> reportFor(const QList<RowTexts> &rows);
    std::optional<ToolReport> buildReport() const override;
    // The out-of-range notice stands above the rows, under no field; so do the rows' messages.
    QString refusedReason() const override;
    QWidget *refusedField() const override;
    OrderedJson payload() const override;
    void applyPayload(const OrderedJson &payload) override;
    void clearInputs() override;
    SavableToolState *records() const { return m_records; }

    // ---- the rows
    const QList<std::shared_ptr<InputRow>> &rows() const { return m_rows; }
    int nextRowId() const { return m_nextRowId; }
    std::shared_ptr<InputRow> newRow();
    void addRow();
    void removeRow(int id);
    void replaceRows(QList<std::shared_ptr<InputRow>> rows);

Q_SIGNALS:
    void inputsChanged();
    // The list of rows was replaced: the input card lays out its editors again.
    void rowsReplaced();

private:
    QList<RowTexts> texts() const;
    void buildEditor(InputRow &row);
    void releaseLater(QList<std::shared_ptr<InputRow>> rows);

    QPointer<QWidget> m_tab;
    SavableToolState *m_records = nullptr;
    int m_nextRowId = 0;
    QList<std::shared_ptr<InputRow>> m_rows;
};

class BiasTeSigmaTab : public ToolTab {
    Q_OBJECT
public:
    explicit BiasTeSigmaTab(QWidget *parent = nullptr);
    BiasTeSigmaTabState &state() const { return *m_state; }
    void refresh();

private:
    void layOutRows();
    BiasTeSigmaTabState *m_state = nullptr;
    QVBoxLayout *m_rowsBox = nullptr;
    QVBoxLayout *m_messagesBox = nullptr;
    QStringList m_messages;  // what the lines under the rows say now
    // The results card, kept while there are results so that a change updates it in place: its
    // badges (made again when the counts change) and its table.
    QPointer<AppCard> m_resultsCard;
    QWidget *m_badges = nullptr;
    std::pair<int, int> m_counts{-1, -1};  // tests, accepted
    int m_badgesAt = 0;
    QPointer<QWidget> m_table;
    // Kept from one change of the rows to the next, so that it animates.
    QPointer<SigmaBarChart> m_chart;
};

} // namespace qc
