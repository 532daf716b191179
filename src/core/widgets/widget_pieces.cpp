#include "core/widgets/widget_pieces.h"

#include <QEvent>

#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/icons.h"
#include "core/widgets/wrapping_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace qc {

QLabel *styledLabel(const QString &text, TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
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
    QLabel *label = wrap ? new WrappingLabel(text, parent) : new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, style);
    return label;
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

class IconTint : public QObject {
public:
    IconTint(QAbstractButton *button, QString icon, std::function<QColor()> color)
        : QObject(button), m_icon(std::move(icon)), m_color(std::move(color))
    {
        button->setIcon(tintedIcon(m_icon, m_color()));
        button->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            static_cast<QAbstractButton *>(watched)->setIcon(tintedIcon(m_icon, m_color()));
        return false;
    }

private:
    QString m_icon;
    std::function<QColor()> m_color;
};

} // namespace

void keepIconTinted(QAbstractButton *button, const QString &icon, std::function<QColor()> color)
{
    new IconTint(button, icon, std::move(color));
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
        }
    };
    QCoro::Task<> running = guard(std::move(task));
    Q_UNUSED(running);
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

void clearLayoutLater(QLayout *layout, QWidget *keep)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != keep) {
            passFocusBeforeLeaving(w);
            w->hide();
            w->deleteLater();
        }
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

} // namespace qc
