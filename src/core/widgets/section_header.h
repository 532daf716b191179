// The header every module page begins with: the icon on a brand-gradient square, the title
// with an optional subtitle, and optional actions at the end.
#pragma once

#include "core/widgets/elided_label.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace qc {

class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString &title, const QString &subtitle, const QString &icon,
                  const QList<QWidget *> &actions = {}, QWidget *parent = nullptr);

    // Places another piece at the end of the row.
    void addAction(QWidget *action);

    QString title() const;
    QString subtitle() const;
    QLabel *titleLabel() const { return m_title; }

private:
    QHBoxLayout *m_row = nullptr;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
};

// A square of the brand gradient holding a white icon (section headers, the sign-in emblem,
// the navigation header).
class GradientIcon : public QWidget {
    Q_OBJECT
public:
    GradientIcon(QString icon, int iconSize, int padding, int radius, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    int m_iconSize, m_padding, m_radius;
};

} // namespace qc
