// Small pieces that many screens share: an icon as a label, an icon line with a small text, a
// flat icon button, a divider line, and a task started without waiting.
#pragma once

#include "core/theme/app_theme.h"

#include <QCoroTask>
#include <QColor>
#include <QString>

#include "core/theme/app_theme.h"

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace qc {

// A plain-text label (user text never renders as markup) in one of the theme's text styles.
QLabel *styledLabel(const QString &text, TextStyle style, QWidget *parent);
// The embedded icon in a colour, as a fixed-size label.
QLabel *iconLabel(const QString &icon, const QColor &color, int size, QWidget *parent);
// A label of plain text (never read as markup) in a text style, wrapping when asked.
QLabel *plainTextLabel(const QString &text, TextStyle style, QWidget *parent, bool wrap = false);
// One line of an icon in a colour followed by a small wrapping text.
QWidget *helpLine(const QString &icon, const QColor &color, const QString &text, QWidget *parent);
// A flat icon button with a tooltip (the row and chip actions).
QPushButton *flatIconButton(const QString &icon, const QColor &color, const QString &tip, QWidget *parent,
                            int size = 36);
// A divider line in the theme's divider colour.
QFrame *dividerLine(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal);
// Starts a task without waiting for it; a failure ends it quietly.
void startDetached(QCoro::Task<> task);

} // namespace qc
