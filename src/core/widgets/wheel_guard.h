// The wheel never changes a value the user has not taken up: over a drop-down, spin box or date
// field without keyboard focus it scrolls the page instead. Installed once for the whole program.
#pragma once

#include <QObject>

class QWidget;

namespace qc {

class WheelGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The field whose value a wheel over `widget` would change, or nullptr (the widget itself or
    // an ancestor close to it: the line edit inside an editable drop-down).
    static QWidget *guardedField(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Installs the guard on the application (once; later calls do nothing).
void installWheelGuard();

} // namespace qc
