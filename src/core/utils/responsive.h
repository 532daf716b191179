// Width classes of the window, for layouts that adapt to its size.
#pragma once

class QWidget;

namespace qc {

enum class ScreenSize { mobile, tablet, desktop, wide };

class Responsive {
public:
    // below 640 mobile, below 1000 tablet, below 1300 desktop, else wide.
    static ScreenSize forWidth(int logicalWidth);
    // The class of the window that holds widget.
    static ScreenSize of(const QWidget *widget);

    static bool isCompact(ScreenSize s) { return s == ScreenSize::mobile || s == ScreenSize::tablet; }
    static bool isMobile(ScreenSize s) { return s == ScreenSize::mobile; }
    static bool isCompact(const QWidget *widget) { return isCompact(of(widget)); }
    static bool isMobile(const QWidget *widget) { return isMobile(of(widget)); }
};

} // namespace qc
