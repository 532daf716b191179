/*
 * Builds the validation page: a section header, a tab bar of the seven tool names and a holder
 * that carries one tool at a time. The bar's currentChanged signal drives showTool, which deletes
 * the tool on screen and asks buildTool for a new one, so a tool's inputs do not survive switching
 * away. Tab positions and the cases of buildTool must stay in the same order.
 */
#include "features/validation/validation_page.h"

#include "core/widgets/section_header.h"
#include "core/widgets/tab_bar.h"
#include "features/validation/tools/bias_te_sigma_tab.h"
#include "features/validation/tools/cell_lin_tab.h"
#include "features/validation/tools/elisa_tab.h"
#include "features/validation/tools/linearity_tab.h"
#include "features/validation/tools/regression_tab.h"
#include "features/validation/tools/repeatability_tab.h"
#include "features/validation/tools/ttest_tab.h"

#include <QVBoxLayout>

namespace qc {

QStringList ValidationPage::tabLabels()
{
    // The order here matches the index cases in buildTool; adding or moving a label means changing
    // both.
    return {QStringLiteral("Repeatability"),      QStringLiteral("Linearity"),  QStringLiteral("Cellcounter Linearity"),
            QStringLiteral("Bias & TE & Sigma"), QStringLiteral("Regression"), QStringLiteral("ELISA Check"),
            QStringLiteral("T-Test")};
}

ValidationPage::ValidationPage(QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *head = new QWidget(this);
    auto *headLayout = new QVBoxLayout(head);
    headLayout->setContentsMargins(24, 24, 24, 8);
    headLayout->addWidget(new SectionHeader(QStringLiteral("ابزارهای اعتبارسنجی"),
                                            QStringLiteral("اعتبارسنجی روش و عملکرد آزمایش"),
                                            QStringLiteral("rule_folder"), {}, head));
    col->addWidget(head);

    m_tabs = new TabBar(tabLabels(), this);
    m_tabs->setObjectName(QStringLiteral("toolTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 10px 12px; }"));
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 0, 16, 0);
    // The bar starts at the start edge of the page; its base line runs under every tab.
    tabRow->addWidget(m_tabs, 1, Qt::AlignLeading);
    col->addLayout(tabRow);

    m_holder = new QWidget(this);
    m_holderLayout = new QVBoxLayout(m_holder);
    m_holderLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_holder, 1);

    connect(m_tabs, &QTabBar::currentChanged, this, &ValidationPage::showTool);
    // Builds the first tool directly so the holder is not empty before the user picks a tab.
    showTool(0);
}

void ValidationPage::showTool(int index)
{
    // The old tool is taken out of the layout and deleted before the new one is built, so only one
    // tool exists at a time.
    if (m_tool) {
        m_holderLayout->removeWidget(m_tool);
        m_tool->hide();
        delete m_tool;
        m_tool = nullptr;
    }
    m_tool = buildTool(index);
    // buildTool returns a widget without a parent; parenting it to the holder makes the holder own
    // it and delete it with the page.
    m_tool->setParent(m_holder);
    m_holderLayout->addWidget(m_tool);
    m_tool->show();
}

QWidget *ValidationPage::buildTool(int index)
{
    switch (index) {
    case 0:
        return new RepeatabilityTab;
    case 1:
        return new LinearityTab;
    case 2:
        return new CellLinTab;
    case 3:
        return new BiasTeSigmaTab;
    case 4:
        return new RegressionTab;
    case 5:
        return new ElisaTab;
    // Index 6 and any other index, including -1, build the t-test tool.
    default:
        return new TTestTab;
    }
}

} // namespace qc
