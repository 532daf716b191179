// The designer credit line ("designed and developed by" and the designer's name as a link),
// and the routine that opens the designer's web site.
#pragma once

#include <QWidget>

class QLabel;

namespace qc {

// Opens the designer's web site in the default browser; when that fails, through the system's
// "rundll32 url.dll,FileProtocolHandler". Never fails and shows nothing.
void openDesignerSite();

class CreditFooter : public QWidget {
    Q_OBJECT
public:
    // compact: the smaller form of the navigation column.
    explicit CreditFooter(bool compact = false, QWidget *parent = nullptr);
    bool isCompact() const { return m_compact; }
    QLabel *nameLabel() const { return m_name; }
    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    bool m_compact;
    QLabel *m_lead = nullptr;
    QLabel *m_name = nullptr;
};

} // namespace qc
