// The tab bar of a page's tools: every tab is as wide as its label in the chosen tab's weight,
// so choosing a tab never widens the bar; when the page is too narrow for the labels, they are
// cut with "…" (whole in the tooltip) rather than hidden under scroll arrows.
#pragma once

#include <QStringList>
#include <QTabBar>

namespace qc {

class TabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TabBar(const QStringList &labels, QWidget *parent = nullptr);

    // The label as the user reads it (an "&" of the label, doubled for Qt, counts once).
    QString label(int index) const;
    // The tab's width in the chosen tab's weight, chosen or not.
    QSize tabSizeHint(int index) const override;
};

} // namespace qc
