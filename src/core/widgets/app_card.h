// The card every screen uses: a rounded box (16-pixel corners) in the surface colour with a
// 1-pixel border, an inner space around its content, and optionally the whole card tappable.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QVariantAnimation;

namespace qc {

class AppCard : public QWidget {
    Q_OBJECT
public:
    // child may be nullptr: add content to body() instead. Screens pass padding 18 (14 or 12 on a few).
    explicit AppCard(QWidget *child = nullptr, int padding = 18, QWidget *parent = nullptr);

    // The layout holding the content (a vertical box inside the padding).
    QVBoxLayout *body() const { return m_body; }
    // Replaces the content with child (the old child is deleted).
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    int padding() const { return m_padding; }
    void setPadding(int padding);

    // With an action the whole card reacts to a tap (and shows a pointing hand).
    void setOnTap(std::function<void()> onTap);
    bool isTappable() const { return bool(m_onTap); }

    // Background and border; none means the theme's surface and divider colours.
    // Changes are animated over 200 ms.
    void setColor(std::optional<QColor> color);
    void setBorderColor(std::optional<QColor> color);
    std::optional<QColor> color() const { return m_color; }
    std::optional<QColor> borderColor() const { return m_borderColor; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor shownColor() const;
    QColor shownBorder() const;
    void animateFrom(QColor oldFill, QColor oldBorder);

    QVBoxLayout *m_body = nullptr;
    QWidget *m_child = nullptr;
    int m_padding;
    std::function<void()> m_onTap;
    std::optional<QColor> m_color, m_borderColor;
    QColor m_fromFill, m_fromBorder;
    qreal m_progress = 1.0;
    QVariantAnimation *m_anim = nullptr;
    bool m_hover = false, m_pressed = false;
};

} // namespace qc
