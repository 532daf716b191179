/*
 * Hosts the hematology module: a header, a five-title tab bar, and a layout that holds only the
 * selected tab's widget. Switching tabs deletes the old widget and builds a fresh one, so what was
 * typed in a tab is lost when it is left. Index 0 is T-Brittin 5, 1 is T-Brittin 10, 2 is
 * replicate, 3 is duplicate, and any other index is the check form.
 */
#include "features/hematology/hematology_page.h"

#include "core/widgets/section_header.h"
#include "core/widgets/tab_bar.h"
#include "features/hematology/check_tab.h"
#include "features/hematology/hema_test_types.h"
#include "features/hematology/worksheet_tab.h"

#include <QTabBar>
#include <QVBoxLayout>

namespace qc {

QStringList HematologyPage::tabTitles()
{
    // The order must match the switch in showTab, which goes by index: position 4 and beyond all
    // open the check form.
    return {QStringLiteral("T-Brittin 5"), QStringLiteral("T-Brittin 10"), QStringLiteral("Replicate"),
            QStringLiteral("Duplicate"), QStringLiteral("Check")};
}

HematologyPage::HematologyPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HematologyPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 0);
    column->setSpacing(12);
    column->addWidget(new SectionHeader(QStringLiteral("هماتولوژی"), QStringLiteral("تصدیق کالیبراسیون، دقت و بازبینی CBC"),
                                        QStringLiteral("water_drop"), {}, this));

    m_tabs = new TabBar(tabTitles(), this);
    m_tabs->setObjectName(QStringLiteral("hematologyTabs"));
    column->addWidget(m_tabs);

    m_host = new QVBoxLayout;
    m_host->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_host, 1);

    // The first tab is built directly, and the signal is connected only afterwards, so this first
    // view is created once, here.
    showTab(0);
    connect(m_tabs, &QTabBar::currentChanged, this, &HematologyPage::showTab);
}

void HematologyPage::showTab(int index)
{
    // The old view is taken out of the layout and deleted before the new one is made, so at most
    // one tab widget exists at a time.
    if (m_current) {
        m_host->removeWidget(m_current);
        delete m_current;
        m_current = nullptr;
    }
    switch (index) {
    case 0:
        m_current = new TBrittinTab(TBrittinConfig::fiveSamples(), hemaTestType::tBrittin5, this);
        break;
    case 1:
        m_current = new TBrittinTab(TBrittinConfig::tenSamples(), hemaTestType::tBrittin10, this);
        break;
    case 2:
        m_current = new ReplicateCbcTab(this);
        break;
    case 3:
        m_current = new DuplicateCbcTab(this);
        break;
    default:
        m_current = new CheckTab(this);
        break;
    }
    m_host->addWidget(m_current);
}

} // namespace qc
