// The entrance of a list item: when first shown, its child fades in while rising 18 pixels
// into place. Later items of a list take longer (60 ms per position, at most 500 ms more).
#pragma once

#include "core/widgets/heights_by_width.h"

#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace qc {

class FadeSlideIn : public QWidget {
    Q_OBJECT
public:
    FadeSlideIn(QWidget *child, int index, QWidget *parent = nullptr);

    // 350 ms + index × 60 ms, the extra part limited to 0..500 ms.
    static int durationMs(int index);
    int durationMs() const { return durationMs(m_index); }

    QWidget *child() const { return m_child; }
    int index() const { return m_index; }
    // The child's distance below its place now (18 at the start, 0 when settled).
    qreal offset() const { return (1.0 - m_progress) * 18.0; }
    bool isSettled() const { return m_progress >= 1.0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChild();
    // The child's sizes change: drop what was measured and let the layout above ask again.
    void childChanged();

    // The child's answers, kept until it changes: without them every question of the layouts
    // above would lay out the child's wrapped text anew.
    mutable HeightsByWidth m_heights;
    mutable std::optional<QSize> m_hint, m_minimumHint;
    QWidget *m_child;
    int m_index;
    qreal m_progress = 0.0;
    bool m_started = false;
    QGraphicsOpacityEffect *m_effect = nullptr;
};

} // namespace qc
