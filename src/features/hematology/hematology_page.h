// The page of the hematology module: a header, a tab bar of the four worksheets and the check
// form, and the selected tab alone (a tab that is left is released with what was typed).
#pragma once

#include <QWidget>

class QTabBar;
class QVBoxLayout;

namespace qc {

class HematologyPage : public QWidget {
    Q_OBJECT
public:
    explicit HematologyPage(QWidget *parent = nullptr);

    QTabBar *tabBar() const { return m_tabs; }
    // The view of the selected tab.
    QWidget *current() const { return m_current; }

    static QStringList tabTitles();

private:
    void showTab(int index);

    QTabBar *m_tabs = nullptr;
    QVBoxLayout *m_host = nullptr;
    QWidget *m_current = nullptr;
};

} // namespace qc
