// The validation module's page: its header, the bar of the seven tools and the tool shown. Only
// the tool on screen exists: choosing another deletes it and builds the new one afresh.
#pragma once

#include <QStringList>
#include <QWidget>

class QTabBar;
class QVBoxLayout;

namespace qc {

class ValidationPage : public QWidget {
    Q_OBJECT
public:
    explicit ValidationPage(QWidget *parent = nullptr);

    // The tab labels in their order.
    static QStringList tabLabels();

    QTabBar *tabBar() const { return m_tabs; }
    // The tool on screen.
    QWidget *tool() const { return m_tool; }
    void showTool(int index);

private:
    static QWidget *buildTool(int index);
    QTabBar *m_tabs = nullptr;
    QWidget *m_holder = nullptr;
    QVBoxLayout *m_holderLayout = nullptr;
    QWidget *m_tool = nullptr;
};

} // namespace qc
