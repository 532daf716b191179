/*
 * Builds the header row that opens a page and paints its gradient icon square. SectionHeader puts
 * a GradientIcon, a column of two elided labels and any action widgets left to right in one
 * horizontal layout. The text column takes all the stretch, so the actions end up at the row's
 * end. GradientIcon gets its size from the icon size plus padding on each side, and paints a
 * rounded gradient square with a white glyph at its centre.
 */
#include "core/utils/text.h"
#include "core/widgets/section_header.h"

#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qc {

GradientIcon::GradientIcon(QString icon, int iconSize, int padding, int radius, QWidget *parent)
    : QWidget(parent), m_icon(std::move(icon)), m_iconSize(iconSize), m_padding(padding), m_radius(radius)
{
    // The fixed policy, together with a minimum hint equal to the size hint, stops the layout from
    // stretching or squeezing the square.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// With the header's values (icon 20, padding 10) the square is 40 by 40.
QSize GradientIcon::sizeHint() const { return QSize(m_iconSize + 2 * m_padding, m_iconSize + 2 * m_padding); }

void GradientIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath path;
    path.addRoundedRect(box, m_radius, m_radius);
    p.fillPath(path, AppTheme::brandGradient(box));
    // The glyph's rectangle is centred on the box: for a 40 by 40 box and an icon of 20 it spans
    // 10 to 30 on each axis.
    paintIcon(p, m_icon, Qt::white, QRectF(box.center().x() - m_iconSize / 2.0, box.center().y() - m_iconSize / 2.0,
                                          m_iconSize, m_iconSize));
}

SectionHeader::SectionHeader(const QString &title, const QString &subtitle, const QString &icon,
                             const QList<QWidget *> &actions, QWidget *parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(12);
    m_row->addWidget(new GradientIcon(icon, 20, 10, 12, this), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A title or subtitle that is a long name is cut with "…", so the actions stay in view.
    m_title = new ElidedLabel(title, this);
    setTextStyle(m_title, TextStyle::titleLarge);
    // Beside the icon whatever the title's direction (a Latin name too).
    alignToStart(m_title);
    texts->addWidget(m_title);
    m_subtitle = new ElidedLabel(subtitle, this);
    setTextStyle(m_subtitle, TextStyle::bodySmall);
    alignToStart(m_subtitle);
    // An empty subtitle hides its label, so it takes no room in the column under the title.
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);

    for (QWidget *action : actions)
        addAction(action);
}

void SectionHeader::addAction(QWidget *action)
{
    // Null entries are skipped. Each action goes after the text column's stretch, so actions line
    // up at the row's end in the order they are added.
    if (action)
        m_row->addWidget(action, 0, Qt::AlignVCenter);
}

QString SectionHeader::title() const { return m_title->fullText(); }
QString SectionHeader::subtitle() const { return m_subtitle->fullText(); }

} // namespace qc
