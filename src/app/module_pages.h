// One factory per module page. To plug a page in, change only its function in
// module_pages.cpp: include the page's header there and return a new page, e.g.
//     QWidget *buildBiochemPage() { return new BiochemPage; }
// Until then each returns a placeholder page (the module's header and an empty state).
#pragma once

#include <QString>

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

// The stand-in page of a module whose page is not there yet.
QWidget *placeholderPage(const QString &moduleId);

} // namespace qc
