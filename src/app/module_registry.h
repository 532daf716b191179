// The nine navigation modules of the main window, in their order, and which of them a user
// may see. Each module's page is made by its factory in module_pages.cpp.
#pragma once

#include "core/module/app_module.h"

#include <QList>

#include <functional>
#include <memory>
#include <vector>

namespace qc {

class ModuleRegistry {
public:
    // The nine modules by ascending order (made once).
    static const std::vector<const AppModule *> &all();
    // The modules a user may see, in the same order: all nine for an administrator,
    // the others without the administrator-only ones.
    static std::vector<const AppModule *> visibleFor(bool isAdmin);
    // The module with this id, or nullptr.
    static const AppModule *byId(const QString &id);

    using PageFactory = std::function<QWidget *()>;
    // Tests may stand in a page of their own for a module (empty restores the real one).
    static void setPageFactoryForTesting(const QString &moduleId, PageFactory factory);
};

} // namespace qc
