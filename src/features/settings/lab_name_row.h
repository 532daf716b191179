// The reminder line of the report screens: which laboratory name the report header will
// carry, or that none has been entered yet, with a button that asks for it; or, when the name
// could not be read, that it was not, with a button that reads it again.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace qc {

class ElidedLabel;

class LabNameRow : public QWidget {
    Q_OBJECT
public:
    explicit LabNameRow(QWidget *parent = nullptr);

    // True while it shows the amber "no name yet" reminder.
    bool showsReminder() const { return m_reminder; }
    // True while it says that the name could not be read, its button reading again.
    bool showsNotRead() const;
    QLabel *textLabel() const;
    QPushButton *button() const { return m_button; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void editName();
    static QCoro::Task<> loadName(QPointer<LabNameRow> row);
    void setNotRead(bool notRead);

    QLabel *m_icon = nullptr;
    ElidedLabel *m_text = nullptr;
    QPushButton *m_button = nullptr;
    bool m_reminder = true;
    bool m_loaded = false;
    bool m_notRead = false;
    bool m_editing = false;
};

} // namespace qc
