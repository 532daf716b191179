// A coloured pill as narrow as its content: label, optional icon, tinted background and border.
#pragma once

#include "core/constants/qc_verdict.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace qc {

class StatusBadge : public QWidget {
    Q_OBJECT
public:
    // icon: a name of the embedded icon set, or empty for none.
    StatusBadge(QString label, QColor color, QString icon = {}, QWidget *parent = nullptr);

    // The badge of a verdict: red with the rules for reject, amber with the rules for warning,
    // green "قابل قبول" for accept (the rules are then ignored).
    static StatusBadge *verdict(QcVerdict verdict, const QStringList &ruleCodes, QWidget *parent = nullptr);
    // The badge of a result its tool holds not valid: amber with a warning sign, in the verdict's
    // own place (label: QcVerdictX::notValidLabel() unless the caller words it with its reason).
    static StatusBadge *notValid(const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QColor color() const { return m_color; }
    QString icon() const { return m_icon; }
    void setLabel(const QString &label);
    void setColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont labelFont() const;
    QString m_label;
    QColor m_color;
    QString m_icon;
};

} // namespace qc
