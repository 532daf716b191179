// The page of the biochemistry module: the control materials with pinning, the lots and
// analytes of the chosen material, the two analyte flags, and the analyte panel of the chosen
// lot and analyte. Side by side on wide windows; one after the other on compact ones.
#pragma once

#include "features/biochemistry/panel/analyte_detail_panel.h"
#include "features/biochemistry/biochem_page_state.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qc {

class ElidedLabel;
class ReadFailurePanel;
class ScrollKeeper;


class BiochemPage : public QWidget {
    Q_OBJECT
public:
    explicit BiochemPage(QWidget *parent = nullptr);

    BiochemPageState &state() { return *m_state; }
    AnalyteDetail *detail() const { return m_detail; }
    QWidget *materialsPanel() const { return m_materials; }
    ReadFailurePanel *readFailure() const { return m_failure; }
    QWidget *detailColumn() const { return m_detailColumn; }
    bool isCompactLayout() const { return m_compact; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    void applyLayout();
    void rebuildMaterials();
    void rebuildDetail();
    QWidget *materialCard(const ControlMaterial &m, int index);
    QWidget *pinButton(const ControlMaterial &m, QWidget *parent);
    QWidget *lotRow(QWidget *parent);
    QWidget *analyteRow(QWidget *parent);
    // The analytes' flags changed: their chips are made again only where a flag or its tooltip
    // differs from what they show.
    void refreshFlags();
    QWidget *flagToggle(const QString &label, const QString &key, bool value, QWidget *parent);

    BiochemPageState *m_state = nullptr;
    bool m_compact = false;
    QWidget *m_materials = nullptr;
    QWidget *m_materialsBody = nullptr;
    ReadFailurePanel *m_failure = nullptr;
    QString m_materialsSignature;
    QList<QPair<qint64, QPointer<QWidget>>> m_cards;
    QWidget *m_divider = nullptr;
    QWidget *m_detailColumn = nullptr;
    QWidget *m_compactHeader = nullptr;
    ElidedLabel *m_compactTitle = nullptr;
    QScrollArea *m_detailScroll = nullptr;
    ScrollKeeper *m_detailKeeper = nullptr;
    qint64 m_shownMaterial = -1;
    QWidget *m_detailContent = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QPointer<AnalyteDetail> m_detail;
    QPointer<QWidget> m_analyteRow;
};

} // namespace qc
