/*
 * Defines the modules as stateless classes stamped out by one macro, and keeps one static instance
 * of each behind all(), sorted by order. visibleFor and byId scan that list. A page comes from
 * pageFor: it uses a test factory from a process-wide table filled by setPageFactoryForTesting,
 * and otherwise calls the module's function from module_pages. Both the table and the list are
 * function-local statics, built on first use.
 */
#include "app/module_registry.h"

#include "app/module_pages.h"

#include <QHash>
#include <QString>

#include <algorithm>

namespace qc {

namespace {

// A function-local static, so the table exists before the first test registers a factory, whatever
// the order of static initialisation.
QHash<QString, ModuleRegistry::PageFactory> &testFactories()
{
    static QHash<QString, ModuleRegistry::PageFactory> factories;
    return factories;
}

QWidget *pageFor(const QString &id, QWidget *(*build)())
{
    const auto it = testFactories().constFind(id);
    // An id with no entry, or one stored with an empty factory, falls through to the real page.
    if (it != testFactories().constEnd() && *it)
        return (*it)();
    return build();
}

// One module: its fixed key, title, icon, place and page factory; no state.
#define QC_MODULE(Class, Id, Order, Title, Icon, AdminOnly, Build)                                                 \
    class Class : public AppModule {                                                                               \
    public:                                                                                                        \
        QString id() const override { return QStringLiteral(Id); }                                                 \
        QString title() const override { return QStringLiteral(Title); }                                           \
        QString icon() const override { return QStringLiteral(Icon); }                                             \
        int order() const override { return Order; }                                                               \
        bool adminOnly() const override { return AdminOnly; }                                                      \
        QWidget *buildPage() const override { return pageFor(id(), &Build); }                                      \
    };

// Each module's place in all() comes from these order values, not from the order of these lines.
QC_MODULE(DashboardModule, "dashboard", 0, "داشبورد", "dashboard", false, buildDashboardPage)
QC_MODULE(BiochemModule, "biochem", 10, "بیوشیمی", "bloodtype", false, buildBiochemPage)
QC_MODULE(HematologyModule, "hematology", 20, "هماتولوژی", "water_drop", false, buildHematologyPage)
QC_MODULE(ValidationModule, "validation", 22, "ابزارهای اعتبارسنجی", "rule_folder", false, buildValidationPage)
QC_MODULE(HistoryModule, "history", 25, "آرشیو و هیستوری", "history", false, buildHistoryPage)
QC_MODULE(CapaModule, "capa", 28, "اقدامات اصلاحی", "build", false, buildCapaPage)
QC_MODULE(ReportsModule, "reports", 30, "گزارش‌گیری", "picture_as_pdf", false, buildReportsPage)
QC_MODULE(UsersModule, "users", 90, "کاربران", "group", true, buildUsersPage)
QC_MODULE(SettingsModule, "settings", 100, "تنظیمات", "settings", false, buildSettingsPage)

#undef QC_MODULE

} // namespace

const std::vector<const AppModule *> &ModuleRegistry::all()
{
    // The modules are statics inside the lambda, so the returned pointers stay valid for the rest
    // of the program.
    static const std::vector<const AppModule *> modules = [] {
        static const DashboardModule dashboard;
        static const BiochemModule biochem;
        static const HematologyModule hematology;
        static const ValidationModule validation;
        static const HistoryModule history;
        static const CapaModule capa;
        static const ReportsModule reports;
        static const UsersModule users;
        static const SettingsModule settings;
        std::vector<const AppModule *> list{&dashboard, &biochem, &hematology, &validation, &history,
                                            &capa,      &reports, &users,      &settings};
        // On equal orders the sort keeps list order. With the distinct orders above, dashboard
        // comes first and settings last.
        std::stable_sort(list.begin(), list.end(),
                         [](const AppModule *a, const AppModule *b) { return a->order() < b->order(); });
        return list;
    }();
    return modules;
}

std::vector<const AppModule *> ModuleRegistry::visibleFor(bool isAdmin)
{
    std::vector<const AppModule *> visible;
    // With isAdmin false only the users module is dropped, which leaves eight.
    for (const AppModule *m : all())
        if (isAdmin || !m->adminOnly())
            visible.push_back(m);
    return visible;
}

const AppModule *ModuleRegistry::byId(const QString &id)
{
    for (const AppModule *m : all())
        if (m->id() == id)
            return m;
    return nullptr;
}

void ModuleRegistry::setPageFactoryForTesting(const QString &moduleId, PageFactory factory)
{
    // Inserting replaces any earlier factory for that id.
    if (factory)
        testFactories().insert(moduleId, std::move(factory));
    else
        testFactories().remove(moduleId);
}

} // namespace qc
