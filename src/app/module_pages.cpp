#include "app/module_pages.h"

#include "app/module_registry.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/section_header.h"
#include "features/biochemistry/biochem_page.h"
#include "features/capa/capa_page.h"
#include "features/dashboard/dashboard_page.h"
#include "features/history/history_page.h"
#include "features/hematology/hematology_page.h"
#include "features/reports/reports_page.h"
#include "features/settings/settings_page.h"
#include "features/users/users_page.h"
#include "features/validation/validation_page.h"

#include <QVBoxLayout>

namespace qc {

QWidget *placeholderPage(const QString &moduleId)
{
    const AppModule *module = ModuleRegistry::byId(moduleId);
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    const QString title = module ? module->title() : moduleId;
    const QString icon = module ? module->icon() : QStringLiteral("inbox");
    col->addWidget(new SectionHeader(title, QString(), icon));
    col->addWidget(new EmptyState(icon, QStringLiteral("این بخش هنوز آماده نشده است")), 1);
    return page;
}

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
