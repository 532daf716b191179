/*
 * Shows a dialog as a frameless sheet centred over the outermost window, with a dimmed layer
 * behind it. presentAsSheet gives a dialog one SheetFrame, which filters the dialog's events and
 * the host's events. On show it finds the host, adds or shares a backdrop and sizes the dialog to
 * its layout within the host's margins. On hide it removes the backdrop. Layout requests and host
 * moves or resizes queue a single fit for the next event turn. SheetBody is a scroll area whose
 * hints follow its content, so a sheet grows with its content until the height cap and then
 * scrolls.
 */
#include "core/widgets/sheet.h"

#include "core/theme/app_theme.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

namespace qc {

namespace {
constexpr qreal kRadius = 20.0;
} // namespace

// The dimmed layer over the main window while a sheet is open.
class SheetBackdrop : public QWidget {
public:
    explicit SheetBackdrop(QWidget *host) : QWidget(host)
    {
        setObjectName(QStringLiteral("sheetBackdrop"));
        // Without a system background only the translucent fill below is drawn, so the window
        // underneath shows through, dimmed.
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(host->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Alpha 150 of 255 on a dark theme and 110 otherwise.
        p.fillRect(rect(), QColor(0, 0, 0, AppTheme::current().isDark() ? 150 : 110));
    }
};

QWidget *sheetHost(QWidget *widget)
{
    QWidget *w = widget ? widget->window() : nullptr;
    // Climbs window by window up to a top-level window with no parent, so a sheet opened from
    // another sheet still finds the main window. A null widget gives null.
    while (w && w->parentWidget())
        w = w->parentWidget()->window();
    return w;
}

void presentAsSheet(QDialog *dialog)
{
    // A dialog that already has a frame is left alone, so a second call adds no second filter.
    if (!dialog || dialog->findChild<SheetFrame *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new SheetFrame(dialog);
}

// ---- SheetBody ----

SheetBody::SheetBody(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("sheetBody"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

int SheetBody::heightForWidth(int width) const
{
    QWidget *content = widget();
    if (!content)
        return 0;
    // A shown vertical bar is taken off the width: 400 wide with a 12 pixel bar asks the content
    // for its height at 388.
    const int inner = width - (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
    if (content->hasHeightForWidth())
        return content->heightForWidth(inner);
    return content->sizeHint().height();
}

QSize SheetBody::sizeHint() const
{
    QWidget *content = widget();
    if (!content)
        return QSize(0, 0);
    const QSize hint = content->sizeHint();
    return QSize(hint.width(), content->hasHeightForWidth() ? content->heightForWidth(hint.width()) : hint.height());
}

QSize SheetBody::minimumSizeHint() const
{
    QWidget *content = widget();
    // The 60 pixel floor keeps some body visible to scroll when the sheet's height is capped.
    return QSize(content ? content->minimumSizeHint().width() : 0, 60);
}

bool SheetBody::eventFilter(QObject *watched, QEvent *event)
{
    const bool handled = QScrollArea::eventFilter(watched, event);
    // A new layout request from the content changes this body's hints, so its geometry is updated
    // for the dialog's layout to pick up.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return handled;
}

// ---- SheetFrame ----

SheetFrame::SheetFrame(QDialog *dialog) : QObject(dialog), m_dialog(dialog)
{
    setObjectName(QStringLiteral("sheetFrame"));
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setProperty("sheet", true);
    dialog->setAttribute(Qt::WA_StyledBackground);
    dialog->installEventFilter(this);
}

SheetFrame::~SheetFrame()
{
    // The backdrop is a child of the host, not of this frame, so it is deleted here.
    if (m_backdrop)
        m_backdrop->deleteLater();
}

QWidget *SheetFrame::backdrop() const { return m_backdrop; }

void SheetFrame::attach()
{
    QWidget *host = sheetHost(m_dialog->parentWidget());
    if (host == m_dialog)
        host = nullptr;
    if (host != m_host) {
        if (m_host)
            m_host->removeEventFilter(this);
        m_host = host;
        if (m_host)
            m_host->installEventFilter(this);
    }
    // A sheet opened from another sheet shares the dimmed layer that is already there.
    bool dimmed = false;
    if (m_host)
        for (QWidget *other : m_host->findChildren<QWidget *>(QStringLiteral("sheetBackdrop"), Qt::FindDirectChildrenOnly))
            dimmed = dimmed || (other != m_backdrop.data() && other->isVisible());
    // Only the first sheet over a host creates a backdrop; a stacked sheet creates none.
    if (m_host && !m_backdrop && !dimmed)
        m_backdrop = new SheetBackdrop(m_host);
    if (m_backdrop) {
        m_backdrop->setGeometry(m_host->rect());
        // Raised above the host's other children so that it covers the whole page.
        m_backdrop->raise();
        m_backdrop->show();
    }
}

void SheetFrame::detach()
{
    if (m_backdrop) {
        m_backdrop->hide();
        m_backdrop->deleteLater();
        m_backdrop = nullptr;
    }
    if (m_host)
        m_host->removeEventFilter(this);
    m_host = nullptr;
}

void SheetFrame::scheduleFit()
{
    // Repeated requests before the queued fit runs add nothing, so there is at most one fit per
    // turn.
    if (m_fitQueued)
        return;
    m_fitQueued = true;
    QPointer<SheetFrame> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_fitQueued = false;
        // A dialog hidden in the meantime is not fitted.
        if (self->m_dialog->isVisible())
            self->fit();
    });
}

void SheetFrame::fit()
{
    QLayout *layout = m_dialog->layout();
    // The caps leave kSheetMargin on each side of the host, with floors of 120 for height and 200
    // for width. Without a host there is no cap.
    const int maxHeight = m_host ? std::max(120, m_host->height() - 2 * kSheetMargin) : QWIDGETSIZE_MAX;
    const int maxWidth = m_host ? std::max(200, m_host->width() - 2 * kSheetMargin) : QWIDGETSIZE_MAX;
    if (layout) {
        layout->activate();
        const bool fixedWidth = m_dialog->minimumWidth() == m_dialog->maximumWidth();
        // A dialog of fixed width keeps that width. Otherwise it takes its layout's preferred
        // width up to the cap, but never less than the layout's minimum.
        int width = fixedWidth ? m_dialog->width() : std::min(maxWidth, layout->totalSizeHint().width());
        width = std::max(width, layout->totalMinimumSize().width());
        int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
        // The height is clamped to the cap and not below the layout's minimum, unless that minimum
        // is above the cap. With a cap of 620 and a minimum of 200, a wanted 900 gives 620 and a
        // wanted 100 gives 200.
        height = std::max(std::min(height, maxHeight), std::min(layout->totalMinimumSize().height(), maxHeight));
        m_dialog->setMaximumHeight(maxHeight);
        // Resizing only on a real change avoids an extra Resize event, which would run place
        // again.
        if (QSize(width, height) != m_dialog->size())
            m_dialog->resize(width, height);
    }
    place();
}

void SheetFrame::place()
{
    // Rounded corners without relying on a compositor for transparent windows.
    QPainterPath path;
    path.addRoundedRect(QRectF(m_dialog->rect()), kRadius, kRadius);
    m_dialog->setMask(QRegion(path.toFillPolygon().toPolygon()));
    if (!m_host)
        return;
    const QPoint origin = m_host->mapToGlobal(QPoint(0, 0));
    // Centred across the host. Down the host it is centred too, but never closer than half a
    // margin to the host's top, even when the sheet is taller than the room it has.
    const QPoint at(origin.x() + (m_host->width() - m_dialog->width()) / 2,
                    origin.y() + std::max(kSheetMargin / 2, (m_host->height() - m_dialog->height()) / 2));
    if (m_dialog->pos() != at)
        m_dialog->move(at);
    if (m_backdrop)
        m_backdrop->setGeometry(m_host->rect());
}

bool SheetFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dialog) {
        switch (event->type()) {
        case QEvent::Show:
            attach();
            // attach runs first because fit reads the host it sets for its caps.
            fit();
            break;
        case QEvent::Hide:
            detach();
            break;
        case QEvent::Resize:
            // A resize changes only the mask and the position.
            place();
            break;
        case QEvent::LayoutRequest:
            scheduleFit();
            break;
        default:
            break;
        }
    } else if (watched == m_host) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            // The host's size and position decide the caps and the centre, so a change refits a
            // visible sheet.
            if (m_dialog->isVisible())
                scheduleFit();
        }
    }
    // Events are never consumed, so the dialog and the host still handle them as usual.
    return false;
}

} // namespace qc
