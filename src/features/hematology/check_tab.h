// The form on which a re-examination of a suspicious patient result is recorded.
#pragma once

#include <QCoroTask>
#include <QScrollArea>

class QPushButton;

namespace qc {

class TextField;
class ToggleSwitch;

class CheckTab : public QScrollArea {
    Q_OBJECT
public:
    explicit CheckTab(QWidget *parent = nullptr);

    TextField *sampleId() const { return m_sampleId; }
    TextField *parameter() const { return m_parameter; }
    TextField *initialResult() const { return m_initial; }
    TextField *repeatResult() const { return m_repeat; }
    TextField *finalResult() const { return m_final; }
    TextField *reason() const { return m_reason; }
    TextField *approver() const { return m_approver; }
    ToggleSwitch *reportable() const { return m_reportable; }
    QPushButton *saveButton() const { return m_save; }
    bool isBusy() const { return m_busy; }

    // Checks the form and records it; a press while a save runs does nothing.
    QCoro::Task<> save();

    static QString parameterMissingText() { return QStringLiteral("پارامتر را وارد کنید"); }
    static QString notANumberText();

private:
    TextField *m_sampleId = nullptr;
    TextField *m_parameter = nullptr;
    TextField *m_initial = nullptr;
    TextField *m_repeat = nullptr;
    TextField *m_final = nullptr;
    TextField *m_reason = nullptr;
    TextField *m_approver = nullptr;
    ToggleSwitch *m_reportable = nullptr;
    QPushButton *m_save = nullptr;
    bool m_busy = false;
};

} // namespace qc
