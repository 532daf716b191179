// The shared objects of one run: the database handle, the repositories (each made on first
// request over that handle), the theme controller and the session controller.
//
// A type joins the registry by being constructible from AppDatabase&, or by offering
//   static std::unique_ptr<T> makeForRegistry(AppRegistry &);
// when it is made over other registry objects (the session controller over the users).
#pragma once

#include "core/database/app_database.h"
#include "core/theme/theme_controller.h"

#include <map>
#include <memory>
#include <typeindex>

namespace qc {

class AppRegistry {
public:
    AppRegistry(AppDatabase &db, ThemeController &theme);
    ~AppRegistry();
    AppRegistry(const AppRegistry &) = delete;
    AppRegistry &operator=(const AppRegistry &) = delete;

    // The registry of the running program (or of a test); set by whoever made it.
    static AppRegistry &current();
    static bool hasCurrent();
    static void setCurrent(AppRegistry *registry);

    AppDatabase &database() const { return m_db; }
    ThemeController &theme() const { return m_theme; }

    template <typename T>
    T &get()
    {
        auto it = m_objects.find(std::type_index(typeid(T)));
        if (it == m_objects.end()) {
            std::unique_ptr<T> made;
            if constexpr (requires(AppRegistry &r) { T::makeForRegistry(r); })
                made = T::makeForRegistry(*this);
            else
                made = std::make_unique<T>(m_db);
            T *raw = made.get();
            m_order.push_back(std::type_index(typeid(T)));
            m_objects.emplace(std::type_index(typeid(T)),
                              Holder{raw, [p = made.release()]() { delete p; }});
            return *raw;
        }
        return *static_cast<T *>(it->second.object);
    }

private:
    struct Holder {
        void *object;
        std::function<void()> destroy;
    };
    AppDatabase &m_db;
    ThemeController &m_theme;
    std::map<std::type_index, Holder> m_objects;
    std::vector<std::type_index> m_order;
};

} // namespace qc
