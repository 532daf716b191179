// A small spinning ring: work is under way (loading, a sign-in, a button that is busy).
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace qc {

class ProgressRing : public QWidget {
    Q_OBJECT
public:
    // size: diameter in logical pixels; colour: none for the primary colour.
    explicit ProgressRing(int size = 36, std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(m_size, m_size); }
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setColor(std::optional<QColor> color);
    qreal strokeWidth() const { return m_size <= 24 ? 2.0 : 3.5; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int m_size;
    std::optional<QColor> m_color;
    qreal m_phase = 0.0;
    QVariantAnimation *m_anim = nullptr;
};

} // namespace qc
