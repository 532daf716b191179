// A panel that slides in from the start edge over a darkened host (the module list in the
// narrow layout). A tap on the shade or Escape closes it.
#pragma once

#include <QWidget>

class QVariantAnimation;

namespace qc {

class SideDrawer : public QWidget {
    Q_OBJECT
public:
    explicit SideDrawer(QWidget *host);

    // The panel's content (taken over; the previous one is handed back, not deleted).
    QWidget *takeContent();
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    QWidget *panel() const { return m_panel; }

    bool isOpen() const { return m_open; }
    int panelWidth() const;

public Q_SLOTS:
    void open();
    void close();

Q_SIGNALS:
    void opened();
    void closed();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPanel();
    void animateTo(qreal target);

    QWidget *m_panel = nullptr;
    QWidget *m_content = nullptr;
    bool m_open = false;
    qreal m_pos = 0.0; // 0 hidden, 1 fully open
    QVariantAnimation *m_anim = nullptr;
};

} // namespace qc
