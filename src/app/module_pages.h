// One factory per module page. A page plugs in through its function in module_pages.cpp,
// which includes the page's header and returns a new page, e.g.
//     QWidget *buildBiochemPage() { return new BiochemPage; }
#pragma once

class QWidget;

namespace qc {

QWidget *buildDashboardPage();
QWidget *buildBiochemPage();
QWidget *buildHematologyPage();
QWidget *buildValidationPage();
QWidget *buildHistoryPage();
QWidget *buildCapaPage();
QWidget *buildReportsPage();
QWidget *buildUsersPage();
QWidget *buildSettingsPage();

} // namespace qc
