// The corrective-action module's page: every open Westgard violation with its resolve button,
// then the newest corrective actions, whichever screen recorded them.
#pragma once

#include "features/capa/capa_page_state.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qc {

class GrowingList;
class ReadFailurePanel;

class CapaPage : public QWidget {
    Q_OBJECT
public:
    explicit CapaPage(QWidget *parent = nullptr);

    CapaPageState &state() { return *m_state; }
    GrowingList *openList() const { return m_openList; }
    QScrollArea *scrollArea() const { return m_scroll; }
    ReadFailurePanel *readFailure() const { return m_failure; }

private:
    void redraw();
    QWidget *violationCard(const sqlite::Row &row, QWidget *parent);
    QWidget *actionEntry(const sqlite::Row &row, QWidget *parent);

    CapaPageState *m_state = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_ring = nullptr;
    ReadFailurePanel *m_failure = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_openTitle = nullptr;
    GrowingList *m_openList = nullptr;
    QWidget *m_openEmpty = nullptr;
    QVBoxLayout *m_actionsBody = nullptr;
};

} // namespace qc
