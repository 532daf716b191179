// A small rounded button on the field colour: an action chip, or (checkable) a choice or
// filter chip whose chosen state shows in the primary colour.
#pragma once

#include <QAbstractButton>

namespace qc {

class Chip : public QAbstractButton {
    Q_OBJECT
public:
    explicit Chip(const QString &text, const QString &icon = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // Narrower than its text: a long name is cut with "…" and shown whole in the tooltip.
    QSize minimumSizeHint() const override;
    QString iconName() const { return m_icon; }
    // Room kept free on both sides of the text (for a mark drawn beside it).
    void setTextReserve(int pixels);
    // The text as drawn at the chip's present width, and its box.
    QString shownText() const;
    QRectF textBox() const;
    // The shown text as the chip draws it: kept in its own direction, so that a Latin name cut in a
    // right-to-left chip keeps its "…" at its own end; a text joined from parts reads from the
    // right, as every joined line does.
    QString drawnText() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    bool event(QEvent *event) override;

private:
    QString m_icon;
    bool m_hover = false;
    int m_reserve = 0;
};

} // namespace qc
