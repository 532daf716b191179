#include "core/widgets/widget_pieces.h"

#include <QEvent>

#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/failure_notice.h"
#include "core/widgets/icons.h"
#include "core/widgets/wrapping_label.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cmath>

namespace qc {

QLabel *styledLabel(const QString &text, TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(labelText(text), parent);
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, style);
    return label;
}

QLabel *iconLabel(const QString &icon, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(iconPixmap(icon, color, size, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(size, size);
    return label;
}

QLabel *plainTextLabel(const QString &text, TextStyle style, QWidget *parent, bool wrap)
{
    // "CV%" and "TE%" keep their sign at their end in the right-to-left window.
    const QString shown = labelText(text);
    QLabel *label = wrap ? new WrappingLabel(shown, parent) : new QLabel(shown, parent);
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, style);
    return label;
}

int drawnWidth(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

QString fittedText(const QFont &font, const QString &text, int width)
{
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, width);
}

QWidget *helpLine(const QString &icon, const QColor &color, const QString &text, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(iconLabel(icon, color, 18, line), 0, Qt::AlignTop);
    // A leading right-to-left mark keeps the line right to left when it begins with a rule code.
    row->addWidget(plainTextLabel(rtlLine(text), TextStyle::bodySmall, line, true), 1);
    return line;
}

namespace {

// Puts an icon in place again whenever the widget it is shown in takes a new palette or style
// sheet, which is how a change of theme reaches every widget. One per target: a later call for
// the same target replaces what it puts in place.
class IconTint : public QObject {
public:
    static void keep(QObject *target, QWidget *shownIn, std::function<void()> tint)
    {
        IconTint *kept = nullptr;
        for (QObject *child : target->children())
            if (auto *t = dynamic_cast<IconTint *>(child); t && t->m_shownIn == shownIn)
                kept = t;
        if (!kept)
            kept = new IconTint(target, shownIn);
        kept->m_tint = std::move(tint);
        kept->m_tint();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && m_tint)
            m_tint();
        return false;
    }

private:
    IconTint(QObject *target, QWidget *shownIn) : QObject(target), m_shownIn(shownIn)
    {
        shownIn->installEventFilter(this);
    }

    QPointer<QWidget> m_shownIn;
    std::function<void()> m_tint;
};

} // namespace

std::function<QColor()> themeColor(QColor (AppTheme::*role)() const)
{
    return [role] { return (AppTheme::current().*role)(); };
}

void keepIconTinted(QAbstractButton *button, const QString &icon, std::function<QColor()> color)
{
    IconTint::keep(button, button, [button, icon, color = std::move(color)] { button->setIcon(tintedIcon(icon, color())); });
}

void keepIconTinted(QAction *action, QWidget *shownIn, const QString &icon, std::function<QColor()> color)
{
    IconTint::keep(action, shownIn, [action, icon, color = std::move(color)] { action->setIcon(tintedIcon(icon, color())); });
}

void keepIconTinted(QLabel *label, const QString &icon, int size, std::function<QColor()> color)
{
    IconTint::keep(label, label, [label, icon, size, color = std::move(color)] {
        label->setPixmap(iconPixmap(icon, color(), size, label->devicePixelRatioF()));
    });
}

void keepItemIconsTinted(QComboBox *box, const QString &icon, std::function<QColor()> color)
{
    IconTint::keep(box, box, [box, icon, color = std::move(color)] {
        const QIcon tinted = tintedIcon(icon, color());
        for (int i = 0; i < box->count(); ++i)
            box->setItemIcon(i, tinted);
    });
}

void setFieldHint(QLineEdit *edit, const QString &hint)
{
    edit->setPlaceholderText(hintText(hint));
}

QPushButton *flatIconButton(const QString &icon, const QColor &color, const QString &tip, QWidget *parent, int size)
{
    auto *b = new QPushButton(parent);
    b->setIcon(tintedIcon(icon, color));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tip);
    b->setFlat(true);
    b->setFixedSize(size, size);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("variant", QStringLiteral("text"));
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; border-radius: %1px; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg(size / 2)
                         .arg(withAlpha(color, 0.12).name(QColor::HexArgb)));
    return b;
}

QPushButton *flatIconButton(const QString &icon, std::function<QColor()> color, const QString &tip, QWidget *parent,
                            int size)
{
    QPushButton *b = flatIconButton(icon, color(), tip, parent, size);
    keepIconTinted(b, icon, std::move(color));
    return b;
}

QFrame *dividerLine(QWidget *parent, Qt::Orientation orientation)
{
    // Drawn by the theme's style sheet, so that it follows a change of theme.
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setProperty("divider", true);
    line->setFrameShape(QFrame::NoFrame);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

void startDetached(QCoro::Task<> task)
{
    auto guard = [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            showFailure(QApplication::activeWindow(), QStringLiteral("کار انجام نشد"));
        }
    };
    QCoro::Task<> running = guard(std::move(task));
    Q_UNUSED(running);
}

namespace {
using Teller = void (*)(QWidget *, const QString &, const std::exception_ptr &);

void startTelling(QWidget *context, QString whatWasNotDone, QCoro::Task<> task, Teller tell)
{
    auto guard = [](QPointer<QWidget> where, QString notDone, QCoro::Task<> t, Teller told) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            told(where, notDone, std::current_exception());
        }
    };
    QCoro::Task<> running = guard(QPointer<QWidget>(context), std::move(whatWasNotDone), std::move(task), tell);
    Q_UNUSED(running);
}
} // namespace

void startDetached(QWidget *context, QString whatWasNotDone, QCoro::Task<> task)
{
    startTelling(context, std::move(whatWasNotDone), std::move(task), showFailure);
}

void startDetachedRead(QWidget *context, QString whatWasNotRead, QCoro::Task<> task)
{
    startTelling(context, std::move(whatWasNotRead), std::move(task), showReadFailure);
}

void passFocusBeforeLeaving(QWidget *leaving, QWidget *heir)
{
    if (!leaving)
        return;
    // The window's focus widget, also while another window is active: it takes the focus back
    // when its window is activated again.
    QWidget *focus = leaving->window()->focusWidget();
    if (!focus || (focus != leaving && !leaving->isAncestorOf(focus)))
        return;
    if (heir && heir != leaving && !leaving->isAncestorOf(heir) && heir->isVisible() && heir->isEnabled())
        heir->setFocus(Qt::OtherFocusReason);
    else
        focus->clearFocus();
}

void retireLater(QWidget *leaving)
{
    passFocusBeforeLeaving(leaving);
    leaving->hide();
    leaving->deleteLater();
}

void clearLayoutLater(QLayout *layout, QWidget *keep)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != keep)
            retireLater(w);
        delete item;
    }
}

void relayoutAncestors(QWidget *changed)
{
    // Each widget's size cache in the layout above it is dropped and that layout asked to be
    // redone now, from the bottom up, so that the one pass that follows sees every change.
    for (QWidget *w = changed; w && !w->isWindow(); w = w->parentWidget())
        w->updateGeometry();
}

QRect shownPart(const QWidget *w)
{
    if (!w->isVisible())
        return {};
    QRect r = w->rect();
    QPoint offset;
    for (const QWidget *p = w; !p->isWindow() && p->parentWidget(); p = p->parentWidget()) {
        offset -= p->pos();
        r &= QRect(offset, p->parentWidget()->size());
    }
    return r;
}

// The widget's updates are held off by the attribute Qt's own update() reads, set and cleared
// around one change only; setUpdatesEnabled would paint the widget whole when updates resume.
UnpaintedChange::UnpaintedChange(QWidget *w) : m_widget(w), m_held(w->updatesEnabled())
{
    if (m_held)
        m_widget->setAttribute(Qt::WA_UpdatesDisabled, true);
}

UnpaintedChange::~UnpaintedChange()
{
    if (m_held)
        m_widget->setAttribute(Qt::WA_UpdatesDisabled, false);
}

} // namespace qc
