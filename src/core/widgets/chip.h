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
    QSize minimumSizeHint() const override { return sizeHint(); }
    QString iconName() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QString m_icon;
    bool m_hover = false;
};

} // namespace qc
