// Transitions drawn over a widget from pictures of it: the old picture fades out over the live
// new content (the swap at the root, a theme change), or the old picture leaves while the new
// one arrives with a small vertical slide (the module pages).
#pragma once

#include <QPixmap>
#include <QWidget>

namespace qc {

class CrossFade : public QWidget {
    Q_OBJECT
public:
    // Covers host with from, fading it out over ms; the overlay removes itself at the end.
    static CrossFade *fadeOut(QWidget *host, const QPixmap &from, int ms);
    // Covers host with an opaque background: from fades out sliding down by slide × height,
    // to fades in rising from slide × height below.
    static CrossFade *fadeSlide(QWidget *host, const QPixmap &from, const QPixmap &to, int ms, qreal slide,
                                const QColor &background);

    // The running transition over host, if any.
    static CrossFade *runningOn(QWidget *host);
    // Ends it at once.
    void finish();

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CrossFade(QWidget *host, QPixmap from, QPixmap to, int ms, qreal slide, QColor background);
    QPixmap m_from, m_to;
    qreal m_slide;
    QColor m_background;
    qreal m_t = 0.0;
};

} // namespace qc
