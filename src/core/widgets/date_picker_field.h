// A read-only field showing a date in Jalali; a tap opens the calendar (1 January 2015 to
// 1 January 2100) and hands the picked day, as its local midnight, to the caller, who passes
// the new value back.
#pragma once

#include <QDate>
#include <QWidget>

#include <functional>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;

namespace qc {

class DatePickerField : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(qint64 ms)>;
    DatePickerField(const QString &label, qint64 valueMs, OnChanged onChanged = {}, QWidget *parent = nullptr);

    qint64 value() const { return m_value; }
    void setValue(qint64 ms);
    QString shownText() const;
    QString label() const;

    static QDate firstDate() { return QDate(2015, 1, 1); }
    static QDate lastDate() { return QDate(2100, 1, 1); }
    // The day the calendar opens on: the value's local day, or the nearest allowed one.
    static QDate initialDateFor(qint64 ms);

    // Opens the calendar (window-modal, not waited for); the dialog is returned for tests.
    QDialog *openPicker();

Q_SIGNALS:
    void changed(qint64 ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 m_value;
    OnChanged m_onChanged;
    QLabel *m_label = nullptr;
    QLineEdit *m_edit = nullptr;
    QAction *m_iconAction = nullptr;
};

} // namespace qc
