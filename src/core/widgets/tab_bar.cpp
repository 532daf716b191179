#include "core/widgets/tab_bar.h"

#include <QFontMetrics>

namespace qc {

TabBar::TabBar(const QStringList &labels, QWidget *parent) : QTabBar(parent)
{
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    setDrawBase(true);
    for (QString text : labels) {
        const int i = addTab(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
        setTabToolTip(i, label(i));
    }
}

QString TabBar::label(int index) const
{
    return tabText(index).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QSize TabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    if (index == currentIndex())
        return size;  // measured in the chosen tab's (heavier) font already
    // The room the label takes once it is chosen and drawn heavier.
    QFont chosen = font();
    chosen.setWeight(QFont::DemiBold);
    const QString text = label(index);
    const int extra = QFontMetrics(chosen).horizontalAdvance(text) - QFontMetrics(font()).horizontalAdvance(text);
    if (extra > 0)
        size.rwidth() += extra;
    return size;
}

} // namespace qc
