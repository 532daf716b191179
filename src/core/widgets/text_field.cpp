#include "core/widgets/text_field.h"

#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/icons.h"
#include "core/widgets/widget_pieces.h"
#include "core/widgets/wrapping_label.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qc {

namespace {
constexpr qreal kRestSize = 14.0, kFloatSize = 12.5;
constexpr int kFloatHeight = 20;
} // namespace

// The field's label: inside the field while it is empty and unfocused, above it otherwise.
// Painted, so that its size can move between the two (style sheets fix a label's font).
class FloatingLabel : public QWidget {
public:
    FloatingLabel(QString text, QWidget *parent) : QWidget(parent), m_text(std::move(text))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text() const { return m_text; }
    void setState(qreal lift, QColor color)
    {
        m_lift = lift;
        m_color = std::move(color);
        update();
    }
    qreal fontSize() const { return kRestSize + (kFloatSize - kRestSize) * m_lift; }
    // The label as it stands now: cut with "…" where the field is narrower than it.
    QString shownText() const
    {
        return QFontMetrics(shownFont()).elidedText(m_text, Qt::ElideRight, width());
    }
    bool isCut() const { return shownText() != m_text; }
    // The width the label takes whole, resting inside the field or floated above it.
    static int wholeWidth(const QString &text, qreal lift)
    {
        return QFontMetrics(fontAt(lift)).horizontalAdvance(text) + 1;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(shownFont());
        p.setPen(m_color);
        // Laid out as a field's hint: "TEa مجاز تست (٪)" reads from the right, its bracket at its end.
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignRight | Qt::AlignAbsolute | Qt::TextSingleLine,
                   hintText(shownText()));
    }

private:
    QFont shownFont() const { return fontAt(m_lift); }
    static QFont fontAt(qreal lift)
    {
        QFont f(AppTheme::fontFamily());
        f.setPointSizeF((kRestSize + (kFloatSize - kRestSize) * lift) * 0.75);
        f.setWeight(lift > 0.5 ? QFont::Medium : QFont::Normal);
        return f;
    }
    QString m_text;
    qreal m_lift = 0.0;
    QColor m_color;
};

TextField::TextField(const QString &label, const QString &icon, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(boxTop() - kFloatHeight);
    // Room above the field for the floated label.
    col->addSpacing(kFloatHeight);
    m_edit = new QLineEdit(this);
    m_edit->setProperty("filled", true);
    m_edit->setAccessibleName(label);
    col->addWidget(m_edit);
    m_error = new WrappingLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setProperty("role", QStringLiteral("error"));
    m_error->hide();
    col->addWidget(m_error);
    if (!icon.isEmpty()) {
        m_iconAction = m_edit->addAction(QIcon(), QLineEdit::LeadingPosition);
        keepIconTinted(m_iconAction, m_edit, icon, themeColor(&AppTheme::muted));
    }
    connect(m_edit, &QLineEdit::returnPressed, this, &TextField::returnPressed);
    m_label = new FloatingLabel(label, this);
    m_lift = new QVariantAnimation(this);
    m_lift->setDuration(150);
    m_lift->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_lift, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_liftValue = v.toReal();
        placeLabel();
    });
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        followTextDirection();
        updateLabel(true);
    });
    followTextDirection();
    m_edit->installEventFilter(this);
    updateLabel(false);
}

int TextField::boxTop()
{
    return kFloatHeight + 6;
}

bool TextField::shouldFloat() const { return m_edit->hasFocus() || !m_edit->text().isEmpty(); }
bool TextField::isLabelFloating() const { return shouldFloat(); }

void TextField::updateLabel(bool animate)
{
    const qreal target = shouldFloat() ? 1.0 : 0.0;
    m_lift->stop();
    if (animate && isVisible() && target != m_liftValue) {
        m_lift->setStartValue(m_liftValue);
        m_lift->setEndValue(target);
        m_lift->start();
    } else {
        m_liftValue = target;
        placeLabel();
    }
}

void TextField::placeLabel()
{
    if (!m_label)
        return;
    const AppTheme &theme = AppTheme::current();
    const QRect box = m_edit->geometry();
    // The start of the right-to-left form, past the icon when there is one.
    const int restInset = labelInset(0.0);
    const int floatInset = labelInset(1.0);
    const int inset = int(restInset + (floatInset - restInset) * m_liftValue);
    const int restTop = box.top() + (box.height() - 24) / 2;
    const int floatTop = box.top() - kFloatHeight;
    const int top = int(restTop + (floatTop - restTop) * m_liftValue);
    m_label->setGeometry(box.left() + 14, top, box.width() - 14 - inset, m_liftValue > 0.5 ? kFloatHeight : 24);
    QColor color = theme.muted();
    if (!m_error->isHidden())
        color = theme.error();
    else if (m_edit->hasFocus())
        color = theme.primary();
    m_label->setState(m_liftValue, color);
    m_label->raise();
    // A label cut with "…" is shown whole in the field's tooltip (unless the field has a tip of its own).
    const QString tip = m_label->isCut() ? m_label->text() : QString();
    if (toolTip().isEmpty() || toolTip() == m_label->text())
        setToolTip(tip);
}

int TextField::labelInset(qreal lift) const
{
    const int rest = 14 + (m_iconAction ? 26 : 0), floated = 4;
    return int(rest + (floated - rest) * lift);
}

int TextField::widthForWholeLabel() const
{
    int width = 0;
    for (const qreal lift : {0.0, 1.0})
        width = std::max(width, FloatingLabel::wholeWidth(m_label->text(), lift) + 14 + labelInset(lift));
    return width;
}

void TextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLabel();
}

bool TextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateLabel(true);
    if (watched == m_edit && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeLabel();
    return QWidget::eventFilter(watched, event);
}

QString TextField::text() const { return m_edit->text(); }
void TextField::setText(const QString &text) { m_edit->setText(text); }
QString TextField::label() const { return m_label->text(); }
QString TextField::shownLabel() const { return m_label->shownText(); }

void TextField::setLeftToRight(bool ltr)
{
    const bool wasLtr = m_ltr;
    m_ltr = ltr;
    m_edit->setLayoutDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
    m_edit->setAlignment(ltr ? Qt::AlignLeft : Qt::AlignRight);
    if (wasLtr == ltr)
        return;
    m_textDirection.reset();
    followTextDirection();
    // Only the text turns: the icon stays at the start of the right-to-left form and the
    // buttons at its end, so the edit's own leading and trailing sides swap.
    const QList<QAction *> actions = m_edit->actions();
    for (QAction *a : actions)
        m_edit->removeAction(a);
    if (m_iconAction)
        m_edit->addAction(m_iconAction, ltr ? QLineEdit::TrailingPosition : QLineEdit::LeadingPosition);
    for (QAction *a : actions)
        if (a != m_iconAction)
            m_edit->addAction(a, ltr ? QLineEdit::LeadingPosition : QLineEdit::TrailingPosition);
}

void TextField::followTextDirection()
{
    const QString text = m_edit->text();
    const Qt::LayoutDirection wanted = m_ltr            ? Qt::LeftToRight
                                       : text.isEmpty() ? layoutDirection()
                                                        : userTextDirection(text);
    if (m_textDirection == wanted)
        return;
    m_textDirection = wanted;
    setTypedTextDirection(m_edit, wanted);
}

Qt::LayoutDirection TextField::textDirection() const
{
    return m_textDirection.value_or(layoutDirection());
}

void TextField::setHidden(bool hidden) { m_edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal); }
bool TextField::isTextHidden() const { return m_edit->echoMode() == QLineEdit::Password; }

void TextField::setError(const QString &message)
{
    m_message = message;
    // A message is a Persian sentence: it reads from the right also when it begins with a
    // Latin word or a typed piece ("CV مجاز …", "«x» عدد نیست").
    m_error->setText(rtlParagraphs(message));
    m_error->setVisible(!message.isEmpty());
    m_edit->setProperty("invalid", !message.isEmpty() || m_marked);
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
    placeLabel();
}

void TextField::setMarked(bool marked)
{
    if (marked == m_marked)
        return;
    m_marked = marked;
    m_edit->setProperty("invalid", !m_message.isEmpty() || m_marked);
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
}

QString TextField::error() const { return m_error->isVisible() || !m_error->isHidden() ? m_message : QString(); }

QAction *TextField::addEndAction(const QString &icon, const QString &toolTip)
{
    QAction *action = m_edit->addAction(QIcon(), m_ltr ? QLineEdit::LeadingPosition : QLineEdit::TrailingPosition);
    action->setToolTip(toolTip);
    setActionIcon(action, icon);
    return action;
}

void TextField::setActionIcon(QAction *action, const QString &icon)
{
    action->setProperty("iconName", icon);
    keepIconTinted(action, m_edit, icon, themeColor(&AppTheme::muted));
}

void setTypedTextDirection(QLineEdit *edit, Qt::LayoutDirection direction)
{
    // A line edit lays its text out by the text's first strong letter; the direction keys of a
    // keyboard are its one public way to set it.
    QKeyEvent key(QEvent::KeyPress, direction == Qt::RightToLeft ? Qt::Key_Direction_R : Qt::Key_Direction_L,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &key);
}

void followTypedTextDirection(QLineEdit *edit)
{
    const auto apply = [edit] {
        const QString text = edit->text();
        setTypedTextDirection(edit, text.isEmpty() ? edit->layoutDirection() : userTextDirection(text));
    };
    QObject::connect(edit, &QLineEdit::textChanged, edit, apply);
    apply();
}

void TextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        placeLabel();
    QWidget::changeEvent(event);
}

} // namespace qc
