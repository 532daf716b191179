// Small pieces that many screens share: an icon as a label, an icon line with a small text, a
// flat icon button, a divider line, and a task started without waiting.
#pragma once

#include <QAbstractButton>

#include <functional>

#include "core/theme/app_theme.h"

#include <QCoroTask>
#include <QColor>
#include <QRect>
#include <QString>

#include "core/theme/app_theme.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QLayout;
class QPushButton;
class QWidget;

namespace qc {

// A plain-text label (user text never renders as markup) in one of the theme's text styles.
QLabel *styledLabel(const QString &text, TextStyle style, QWidget *parent);
// The embedded icon in a colour, as a fixed-size label.
QLabel *iconLabel(const QString &icon, const QColor &color, int size, QWidget *parent);
// A label of plain text (never read as markup) in a text style, wrapping when asked.
QLabel *plainTextLabel(const QString &text, TextStyle style, QWidget *parent, bool wrap = false);
// The width one line of text takes as it is drawn, its direction marks and isolates included,
// rounded up: room made from it holds the text whole (a width rounded down cuts its last letters).
int drawnWidth(const QFont &font, const QString &text);
// The text whole where it fits the width, else cut with "…" at its end to fit.
QString fittedText(const QFont &font, const QString &text, int width);
// One line of an icon in a colour followed by a small wrapping text.
QWidget *helpLine(const QString &icon, const QColor &color, const QString &text, QWidget *parent);
// A colour of the theme in force, read each time it is asked for (AppTheme::muted, ::text, ::icon).
std::function<QColor()> themeColor(QColor (AppTheme::*role)() const);
// Tints an icon with color() now and again whenever the theme changes, for an icon that outlives a
// change of theme (one tinted once keeps the old theme's colour). Called again for the same
// button, action or label, it swaps the icon kept (an eye that opens and closes).
void keepIconTinted(QAbstractButton *button, const QString &icon, std::function<QColor()> color);
// An action's icon (at the start or end of a line edit), following the theme of the widget it is
// shown in.
void keepIconTinted(QAction *action, QWidget *shownIn, const QString &icon, std::function<QColor()> color);
// A label showing the icon as its picture, size × size.
void keepIconTinted(QLabel *label, const QString &icon, int size, std::function<QColor()> color);
// The icon of every item of a drop-down (the items it holds when the theme changes).
void keepItemIconsTinted(QComboBox *box, const QString &icon, std::function<QColor()> color);
// The hint (placeholder) of a line edit, reading in the order it was written: Qt lays a hint out
// by its first strong letter, so a Persian hint that begins with a Latin word would read from the
// left.
void setFieldHint(QLineEdit *edit, const QString &hint);
// A flat icon button with a tooltip (the row and chip actions).
QPushButton *flatIconButton(const QString &icon, const QColor &color, const QString &tip, QWidget *parent,
                            int size = 36);
// The same in a colour of the theme, following every change of theme.
QPushButton *flatIconButton(const QString &icon, std::function<QColor()> color, const QString &tip, QWidget *parent,
                            int size = 36);
// A divider line in the theme's divider colour.
QFrame *dividerLine(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal);
// Starts a task without waiting for it. An action says itself what it failed to do
// (showFailure); a failure that still escapes it is told over the active window, never dropped.
void startDetached(QCoro::Task<> task);
// Starts a task of context's screen without waiting for it; a failure that escapes it is told
// over context as whatWasNotDone, with its reason.
void startDetached(QWidget *context, QString whatWasNotDone, QCoro::Task<> task);
// startDetached for a read that goes with others of the same screen: its failure is told by
// showReadFailure, so it says nothing while a failure for the same reason already shows.
void startDetachedRead(QWidget *context, QString whatWasNotRead, QCoro::Task<> task);
// Before a widget that holds the keyboard focus (or holds a child that does) is hidden or
// deleted: the focus goes to heir when it is shown, else nowhere. Left alone, Qt hands it to
// the next widget in the tab order, and a scroll area around it scrolls that one into view:
// the page jumps away from the place of the action.
void passFocusBeforeLeaving(QWidget *leaving, QWidget *heir = nullptr);
// A widget replaced by another: it leaves the screen at once, without taking the keyboard focus
// elsewhere, and is deleted once the event that led here has ended.
void retireLater(QWidget *leaving);
// Empties a layout that is filled again: its widgets (but keep) leave the screen at once, without
// taking the keyboard focus elsewhere, and are deleted once the event that led here has ended.
void clearLayoutLater(QLayout *layout, QWidget *keep = nullptr);
// A widget kept on screen whose contents grew or shrank: every layout above it is redone in the
// same pass of the event loop. Left alone, each layout above takes the new size one pass after
// the one below it, and a card is painted a moment at its old size.
void relayoutAncestors(QWidget *changed);
// The part of w (in its own coordinates) that its ancestors leave inside the window: where it
// can be seen. Empty while it or an ancestor is hidden.
QRect shownPart(const QWidget *w);

// While it lives, a change of w (a new text, an icon) marks nothing of w for painting. Only for
// a widget out of view: Qt paints it whole, as it then is, once it comes into view (scrolled
// to, uncovered, moved or resized), so marking it would only cost the pass that finds nothing
// of it to paint, which for a thousand changed cells was most of the painting.
class UnpaintedChange {
public:
    explicit UnpaintedChange(QWidget *w);
    ~UnpaintedChange();
    UnpaintedChange(const UnpaintedChange &) = delete;
    UnpaintedChange &operator=(const UnpaintedChange &) = delete;

private:
    QWidget *m_widget;
    bool m_held;
};

} // namespace qc
