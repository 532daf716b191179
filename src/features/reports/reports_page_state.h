// The state of the report screen: what goes into the combined report (sections, one lot with its
// analytes, the newest sheet of each chosen hematology type, the seven options), and the action
// that builds the report and hands it to the print dialog. Nothing of it is stored.
#pragma once

#include "features/controls/analyte.h"
#include "features/controls/control_lot.h"
#include "features/controls/control_material.h"
#include "features/reports/report_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QCheckBox;
class QWidget;

namespace qc {

class BiochemService;
class ControlsRepository;
class HematologyRepository;
class ReadFailurePanel;

class ReportsPageState : public QObject {
    Q_OBJECT
public:
    struct HemaType {
        QString type;   // stored test type
        QString label;  // display name
        bool ticked = false;
    };
    struct Option {
        QString label;
        bool ReportOptions::*flag;
    };

    explicit ReportsPageState(QObject *parent = nullptr);
    ~ReportsPageState() override;

    // The screen over which snack bars open.
    QPointer<QWidget> view;
    // Where the page says what it could not read (under the material and lot choices).
    QPointer<ReadFailurePanel> failure;

    ControlsRepository &repo();
    HematologyRepository &hemaRepo();
    // Made at its first use.
    std::shared_ptr<BiochemService> service();

    bool biochemOn = true;
    bool hemaOn = false;
    std::vector<ControlMaterial> materials;
    std::vector<ControlLot> lots;
    std::vector<Analyte> analytes;
    std::optional<ControlMaterial> material;
    std::optional<ControlLot> lot;
    bool allAnalytes = true;
    std::set<qint64> chosenAnalytes;
    QList<HemaType> hemaTypes;
    ReportOptions options;
    bool busy = false;

    // The seven options in the order of the screen.
    static const QList<Option> &optionList();

    QCoro::Task<> load();
    QCoro::Task<> onMaterial(ControlMaterial material);
    QCoro::Task<> generate();

    void setBiochemOn(bool on);
    void setHemaOn(bool on);
    void setLot(qint64 lotId);
    void setAllAnalytes(bool on);
    void setAnalyteChosen(qint64 analyteId, bool chosen);
    void setHemaTicked(int index, bool ticked);
    void setOption(int index, bool on);

    // One compact check-box line, 210 px wide.
    static QCheckBox *chk(const QString &label, bool value, std::function<void(bool)> onChange, QWidget *parent);
    void snack(const QString &text, bool error = false);
    // "L-100 • 1403/01/01": the creation date, else the start date, else today.
    static QString lotLabel(const ControlLot &lot);

Q_SIGNALS:
    void changed();

private:
    ControlsRepository *m_repo = nullptr;
    HematologyRepository *m_hemaRepo = nullptr;
    std::shared_ptr<BiochemService> m_service;
};

} // namespace qc
