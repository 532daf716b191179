#include "core/registry/app_registry.h"

#include <stdexcept>

namespace qc {

namespace {
AppRegistry *g_current = nullptr;
}

AppRegistry::AppRegistry(AppDatabase &db, ThemeController &theme) : m_db(db), m_theme(theme) {}

AppRegistry::~AppRegistry()
{
    // Later objects may be made over earlier ones: release in reverse order of making.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
        m_objects.at(*it).destroy();
    if (g_current == this)
        g_current = nullptr;
}

AppRegistry &AppRegistry::current()
{
    if (!g_current)
        throw std::logic_error("no application registry");
    return *g_current;
}

bool AppRegistry::hasCurrent() { return g_current != nullptr; }
void AppRegistry::setCurrent(AppRegistry *registry) { g_current = registry; }

} // namespace qc
