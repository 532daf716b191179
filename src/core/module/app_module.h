// A module of the main window's navigation: its key, title, icon and position, who may see
// it, and the page it shows. Modules hold no data; every call to buildPage makes a new page.
#pragma once

#include <QString>

class QWidget;

namespace qc {

class AppModule {
public:
    virtual ~AppModule() = default;
    virtual QString id() const = 0;
    virtual QString title() const = 0;
    // A name of the embedded icon set.
    virtual QString icon() const = 0;
    virtual int order() const = 0;
    virtual bool adminOnly() const { return false; }
    // A new page; the caller owns it.
    virtual QWidget *buildPage() const = 0;
};

} // namespace qc
