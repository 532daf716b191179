/*
 * Shows a centred credit line made of two plain-text labels; the second acts as a link only when
 * the installation names a designer site. Clicks on it reach an event filter, which calls
 * openDesignerSite. restyle sets both labels' colour and size through style sheets from the
 * current theme and runs again on every palette change, so the line follows a theme switch.
 * openDesignerSite tries the URL opener first, then a system handler program, and swallows every
 * exception.
 */
#include "core/widgets/credit_footer.h"

#include "core/database/installation.h"
#include "core/theme/app_theme.h"
#include "core/utils/url_opener.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace qc {

void openDesignerSite()
{
    // Without an address there is nothing to open (and nothing to hand to the fallback).
    if (!installation::hasDesignerSite())
        return;
    try {
        // StrictMode makes a malformed address invalid, which counts as not opened and leads to
        // the fallback.
        const QUrl url(installation::designerUrl(), QUrl::StrictMode);
        bool opened = false;
        try {
            // The inner catch turns an exception from the opener into a failure, so the fallback
            // still runs; the outer catch covers the fallback itself.
            opened = url.isValid() && UrlOpener::current().openUrl(url);
        } catch (...) {
            opened = false;
        }
        if (!opened)
            UrlOpener::current().startProgram(QStringLiteral("rundll32"),
                                              {QStringLiteral("url.dll,FileProtocolHandler"), installation::designerUrl()});
    } catch (...) {
        // Nothing is shown when the site cannot be opened.
    }
}

CreditFooter::CreditFooter(bool compact, QWidget *parent) : QWidget(parent), m_compact(compact)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretches on both sides centre the pair of labels.
    row->addStretch(1);
    m_lead = new QLabel(QStringLiteral("طراحی و توسعه توسط "), this);
    m_lead->setTextFormat(Qt::PlainText);
    row->addWidget(m_lead);
    m_name = new QLabel(QStringLiteral("Sorivan"), this);
    m_name->setTextFormat(Qt::PlainText);
    // A link only when the installation names the designer's site.
    if (installation::hasDesignerSite()) {
        m_name->setCursor(Qt::PointingHandCursor);
        // Installed only for a link, so eventFilter sees the name label only then.
        m_name->installEventFilter(this);
    }
    row->addWidget(m_name);
    row->addStretch(1);
    if (installation::hasDesignerSite())
        setToolTip(installation::designerUrl());
    // Styled once here, then again on each palette change.
    restyle();
}

QString CreditFooter::text() const { return m_lead->text() + m_name->text(); }

void CreditFooter::restyle()
{
    const AppTheme &theme = AppTheme::current();
    // Pixels to points at 0.75 per pixel: 11.5 gives 8.625pt, 12.5 gives 9.375pt.
    const qreal pt = (m_compact ? 11.5 : 12.5) * 0.75;
    m_lead->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt; font-weight: 400; background: transparent;")
                              .arg(theme.muted().name())
                              .arg(pt));
    m_name->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2pt; font-weight: 700; text-decoration: %3; background: transparent;")
            .arg(theme.primary().name())
            .arg(pt)
            .arg(installation::hasDesignerSite() ? QStringLiteral("underline") : QStringLiteral("none")));
}

bool CreditFooter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        // Opens only when the left button is released inside the label, so a press dragged off the
        // label and released elsewhere opens nothing; the event is then consumed.
        if (me->button() == Qt::LeftButton && m_name->rect().contains(me->position().toPoint())) {
            openDesignerSite();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CreditFooter::changeEvent(QEvent *event)
{
    // Restyling first, then the base handling.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

} // namespace qc
