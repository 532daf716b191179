// The centred notice of an empty list or a page with nothing to show: a large muted icon,
// the message, and an optional action button below.
#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace qc {

class EmptyState : public QWidget {
    Q_OBJECT
public:
    // action: optional; the empty state takes it over.
    EmptyState(QString icon, const QString &message, QAbstractButton *action = nullptr, QWidget *parent = nullptr);

    QString message() const;
    QString icon() const { return m_iconName; }
    QAbstractButton *action() const { return m_action; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintIconLabel();
    QString m_iconName;
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    QAbstractButton *m_action = nullptr;
};

} // namespace qc
