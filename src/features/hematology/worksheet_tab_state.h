// What a CBC worksheet tab knows apart from its fields: its type, title and texts, how its
// two fields per parameter are read, judged and stored, the sheet being edited and the
// history rows. One class per kind of sheet; the tab widget owns the fields.
#pragma once

#include "features/hematology/hema_calc.h"
#include "features/hematology/hema_forms.h"
#include "features/hematology/hema_recommendations.h"
#include "features/hematology/hema_worksheet_row.h"

#include <QList>
#include <QSet>
#include <QString>

#include <array>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace qc {

// One piece of a parameter's result line.
struct ResultItem {
    enum class Kind { plain, emphasis, alert };
    QString text;
    Kind kind = Kind::plain;
};

// What a parameter card shows under its fields.
struct ParamView {
    bool shown = false;          // the tab's display condition holds
    QList<ResultItem> items;
    bool pass = false;
    QString passText, failText;  // of the result badge
    std::optional<int> shortCount;  // replicate: the amber badge for 2 to 19 values
    // False while a field of the parameter shows a message: the numbers read so far are shown,
    // but nothing is judged from them (no badge, no flagged samples, no count warning).
    bool judged = true;

    bool operator==(const ParamView &) const = default;
};
inline bool operator==(const ResultItem &a, const ResultItem &b)
{
    return a.text == b.text && a.kind == b.kind;
}

class WorksheetTabState {
public:
    struct Field {
        QString label;
        const char *key;  // in the payload
        int stretch;      // share of the row's width; 0 for a narrow fixed field
        bool numeric;     // a single number (numeric keyboard) rather than a list
    };

    WorksheetTabState(QString testType, QString title, QString explanation, Field first, Field second)
        : m_testType(std::move(testType)), m_title(std::move(title)), m_explanation(std::move(explanation)),
          m_fields{std::move(first), std::move(second)}
    {
    }
    virtual ~WorksheetTabState() = default;

    QString testType() const { return m_testType; }
    QString title() const { return m_title; }
    QString explanation() const { return m_explanation; }
    const Field &field(int side) const { return m_fields[std::size_t(side)]; }  // side 0 or 1

    virtual QString payload(const CbcTexts &first, const CbcTexts &second) const = 0;
    // Each parameter's judgement, in cbcParams order. A parameter whose fields show a message
    // is left out: a result is judged only from input that was read whole.
    nlohmann::ordered_json summary(const CbcTexts &first, const CbcTexts &second) const;
    // What a parameter's card shows; unjudged while one of its fields shows a message. A sheet
    // that pairs its two lists by position shows nothing of it then: a piece left out moves every
    // value after it to another partner, so no figure rests on that pairing.
    ParamView view(std::size_t param, const QString &first, const QString &second) const;

    // The message under a field, or empty while its text is acceptable. A list names its
    // first piece that is not a number.
    virtual QString message(int side, const QString &text) const;
    // True when a field of the parameter shows a message.
    bool refused(const QString &first, const QString &second) const;
    // The advice on the sheet, judged only from the parameters whose cards show a verdict; the
    // others (too few values, or a field with a message) are named as left out.
    HemaAdvice advice(const CbcTexts &first, const CbcTexts &second) const;
    // The same for a stored sheet, its texts read from its payload. A type without a sheet of its
    // own, or a payload that does not hold the sheet's texts, gives the advice on the whole summary.
    static HemaAdvice storedAdvice(const QString &testType, const QString &payload, const nlohmann::ordered_json &summary);
    // The parameters of a stored summary that have no result: their cards showed none (too few
    // values, or a field with a message), so the zeros stored for them are no figures and their
    // "pass" no verdict. Where the payload does not hold the sheet's texts, only a replicate
    // count below two tells.
    static QSet<QString> storedWithoutData(const QString &testType, const QString &payload,
                                           const nlohmann::ordered_json &summary);
    // A stored parameter whose result is not valid: a replicate of 2 to 19 values, whatever its
    // "pass" says (the figures stay; its verdict reads not valid wherever it is shown or printed).
    static bool storedNotValid(const QString &testType, const nlohmann::ordered_json &result);
    // Why: "کمتر از 20 داده (n/20)".
    static QString fewValuesText(int n);

    std::optional<qint64> editingId;
    std::vector<HemaWorksheetRow> history;

    static QString notANumberText(const QString &piece);
    // The message for a list piece that is a number beyond what the program carries.
    static QString outOfRangeText(const QString &piece);

protected:
    // The kind's own reading of all parameters and of one, whatever the fields show.
    virtual nlohmann::ordered_json summarize(const CbcTexts &first, const CbcTexts &second) const = 0;
    virtual ParamView judge(std::size_t param, const QString &first, const QString &second) const = 0;
    // The n-th value of the first list goes with the n-th of the second.
    virtual bool pairsByPosition() const { return false; }

private:
    // The advice on `judged` without the parameters the texts leave unjudged.
    HemaAdvice adviceOn(nlohmann::ordered_json judged, const CbcTexts &first, const CbcTexts &second) const;

    QString m_testType, m_title, m_explanation;
    std::array<Field, 2> m_fields;
};

class TBrittinTabState : public WorksheetTabState {
public:
    TBrittinTabState(TBrittinConfig config, QString testType);

    QString payload(const CbcTexts &first, const CbcTexts &second) const override;

protected:
    nlohmann::ordered_json summarize(const CbcTexts &first, const CbcTexts &second) const override;
    ParamView judge(std::size_t param, const QString &first, const QString &second) const override;
    bool pairsByPosition() const override { return true; }

public:

    const TBrittinConfig config;
};

class DuplicateCbcTabState : public WorksheetTabState {
public:
    DuplicateCbcTabState();
    QString payload(const CbcTexts &first, const CbcTexts &second) const override;

protected:
    nlohmann::ordered_json summarize(const CbcTexts &first, const CbcTexts &second) const override;
    ParamView judge(std::size_t param, const QString &first, const QString &second) const override;
    bool pairsByPosition() const override { return true; }

public:
};

class ReplicateCbcTabState : public WorksheetTabState {
public:
    ReplicateCbcTabState();
    QString payload(const CbcTexts &values, const CbcTexts &limits) const override;
    QString message(int side, const QString &text) const override;

    // The saved limit of the parameter, else its CbcParam default.
    double defaultCv(std::size_t param) const;
    // The field's number when it holds one, else defaultCv.
    double limitInForce(std::size_t param, const QString &limitText) const;
    // A limit as placed in a field: shortest form with at least one decimal ("3.0").
    static QString limitText(double limit);

    // Reads the stored setting: an object of numbers in entry order. Nothing for a text
    // that is not a JSON object; entries that are not numbers are skipped.
    static std::optional<std::vector<std::pair<QString, double>>> readCvSetting(const QString &text);
    // The setting's text for the map, in entry order.
    static QString writeCvSetting(const std::vector<std::pair<QString, double>> &limits);
    // Sets or appends one entry.
    void setCvDefault(const QString &name, double limit);

    static QString cvMessage();

    // The saved limits, in the order they entered the map.
    std::vector<std::pair<QString, double>> cvDefaults;

protected:
    nlohmann::ordered_json summarize(const CbcTexts &values, const CbcTexts &limits) const override;
    ParamView judge(std::size_t param, const QString &values, const QString &limit) const override;
};

} // namespace qc
