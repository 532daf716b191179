/*
 * Sorts a logical width into four classes at 640, 1000 and 1300, and a widget by its top-level
 * window's width.
 */
#include "core/utils/responsive.h"

#include <QWidget>

namespace qc {

ScreenSize Responsive::forWidth(int logicalWidth)
{
    if (logicalWidth < 640)
        return ScreenSize::mobile;
    if (logicalWidth < 1000)
        return ScreenSize::tablet;
    if (logicalWidth < 1300)
        return ScreenSize::desktop;
    return ScreenSize::wide;
}

ScreenSize Responsive::of(const QWidget *widget)
{
    // A null widget counts as desktop.
    if (!widget)
        return ScreenSize::desktop;
    return forWidth(widget->window()->width());
}

} // namespace qc
