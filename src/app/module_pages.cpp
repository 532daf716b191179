/*
 * Each factory allocates a new page on every call and passes no parent, so the caller takes the
 * result and must place or delete it. The registry reaches these functions through pageFor, which
 * calls one only when no test factory is registered for that module's id.
 */
#include "app/module_pages.h"

#include "features/biochemistry/biochem_page.h"
#include "features/capa/capa_page.h"
#include "features/dashboard/dashboard_page.h"
#include "features/history/history_page.h"
#include "features/hematology/hematology_page.h"
#include "features/reports/reports_page.h"
#include "features/settings/settings_page.h"
#include "features/users/users_page.h"
#include "features/validation/validation_page.h"

namespace qc {

// Each module's page (see module_pages.h for how to plug one in).
QWidget *buildDashboardPage() { return new DashboardPage; }

QWidget *buildBiochemPage() { return new BiochemPage; }

QWidget *buildHematologyPage() { return new HematologyPage; }

QWidget *buildValidationPage() { return new ValidationPage; }

QWidget *buildHistoryPage() { return new HistoryPage; }

QWidget *buildCapaPage() { return new CapaPage; }

QWidget *buildReportsPage() { return new ReportsPage; }

QWidget *buildUsersPage() { return new UsersPage; }

QWidget *buildSettingsPage() { return new SettingsPage; }

} // namespace qc
