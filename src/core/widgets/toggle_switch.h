// An on/off switch (a checkable button drawn as a track with a sliding knob).
#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace qc {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(52, 32); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_pos = 0.0; // 0 off, 1 on
    QVariantAnimation *m_anim = nullptr;
};

} // namespace qc
