// A button whose action runs for a while: while it is busy it is disabled and a small ring turns
// where its icon stands. The button keeps its width and its text stays where it was (a clear
// picture of the icon's size holds the icon's place).
#pragma once

#include <QColor>
#include <QObject>
#include <QString>

class QPushButton;

namespace qc {

class ProgressRing;

class BusyButton : public QObject {
public:
    BusyButton(QPushButton *button, const QString &icon, const QColor &iconColor, const QColor &ringColor,
               int ringSize = 18);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    ProgressRing *ring() const { return m_ring; }
    // The icon shown while the button is not busy (a theme change tints it anew).
    void setIconColor(const QColor &color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showIcon();
    void placeRing();
    QPushButton *m_button;
    ProgressRing *m_ring;
    QString m_icon;
    QColor m_iconColor;
    bool m_busy = false;
};

} // namespace qc
