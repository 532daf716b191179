// The dialogs of a control material: a new one (with its analytes, one a line, stored with it in
// one transaction) and the edit of an existing one. Each writes through the repository itself and
// tells its caller only whether it saved.
#pragma once

#include "core/utils/numbers.h"

#include "core/widgets/text_area.h"

#include "features/biochemistry/dialogs/master_data_dialog.h"
#include "features/controls/control_material.h"

#include <QCoroTask>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;

namespace qc {


class ControlsRepository;
class FieldBlock;

// One line of the analytes text: "name" or "name,CV" (also with the Arabic comma).
struct AnalyteLine {
    QString name;
    std::optional<double> acceptableCv;
    bool operator==(const AnalyteLine &) const = default;
};

struct AnalyteLines {
    std::vector<AnalyteLine> lines;   // the non-blank lines, in order
    std::optional<int> emptyNameLine; // 1-based number of the first line without a name
    // 1-based number of the first line whose CV piece holds text that is not a carried number,
    // and how it failed (NotANumber or OutOfRange), with the piece as typed (trimmed)
    std::optional<int> refusedCvLine;
    NumberStatus refusedCv = NumberStatus::Ok;
    QString refusedCvPiece;
};

// Splits the text at line feeds; blank lines are skipped; each line at "," or "،": the first
// piece trimmed is the name, the second trimmed read as a number is the CV (none when the piece is
// missing or empty); more are ignored.
AnalyteLines parseAnalyteLines(const QString &text);

// "High", "Normal", "Low"
const QStringList &materialLevels();

// The name check shared by the material and analyte dialogs: the message, or empty when valid.
QString checkName(const QString &text);

class MaterialDialog : public MasterDataDialog {
    Q_OBJECT
public:
    MaterialDialog(ControlsRepository &repo, QWidget *parent);

    FieldBlock *name() const { return m_name; }
    FieldBlock *company() const { return m_company; }
    QComboBox *level() const { return m_level; }
    TextArea *analytes() const { return m_analytes; }
    QLabel *analytesError() const { return m_analytesError; }

protected:
    bool check() override;
    void revealRefusal() override;
    QCoro::Task<> save() override;

private:
    ControlsRepository &m_repo;
    FieldBlock *m_name = nullptr;
    FieldBlock *m_company = nullptr;
    QComboBox *m_level = nullptr;
    TextArea *m_analytes = nullptr;
    QLabel *m_analytesError = nullptr;
};

class EditMaterialDialog : public MasterDataDialog {
    Q_OBJECT
public:
    EditMaterialDialog(ControlsRepository &repo, const ControlMaterial &material, QWidget *parent);

    FieldBlock *name() const { return m_name; }
    FieldBlock *company() const { return m_company; }
    QComboBox *level() const { return m_level; }

protected:
    bool check() override;
    QCoro::Task<> save() override;

private:
    ControlsRepository &m_repo;
    qint64 m_materialId;
    FieldBlock *m_name = nullptr;
    FieldBlock *m_company = nullptr;
    QComboBox *m_level = nullptr;
};

// True when saved, false when cancelled, none when dismissed.
QCoro::Task<std::optional<bool>> showMaterialDialog(QWidget *parent, ControlsRepository &repo);
QCoro::Task<std::optional<bool>> showEditMaterialDialog(QWidget *parent, ControlsRepository &repo,
                                                        ControlMaterial material);

} // namespace qc
