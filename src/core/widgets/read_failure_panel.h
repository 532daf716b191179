// Where a screen's content would be after its reading failed: a failure icon, a lasting
// sentence of what could not be read and why, and a button that reads again. It stays until the
// reading succeeds, so a screen opened on a file another program holds does not wait for the
// user to leave it and come back.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <utility>
#include <vector>
#include <set>

class QLabel;
class QPushButton;

namespace qc {

class ProgressRing;

class ReadFailurePanel : public QWidget {
    Q_OBJECT
public:
    explicit ReadFailurePanel(QWidget *parent = nullptr);

    // The reading named key failed: "<whatWasNotRead>: <reason>" shows (one line per failed
    // reading), and the button calls readAgain of every failed reading. A reading that fails
    // again replaces its own line.
    void failed(const QString &key, const QString &whatWasNotRead, const std::exception_ptr &e,
                std::function<void()> readAgain);
    // failed, and told once over the panel's screen as well (showReadFailure): a reading's own
    // catch block calls this.
    void tell(const QString &key, const QString &whatWasNotRead, const std::exception_ptr &e,
              std::function<void()> readAgain);
    // The reading named key succeeded: its line goes, and the panel hides with the last one.
    void succeeded(const QString &key);
    // A reading that no longer belongs to the screen (another material chosen): its line goes.
    void forget(const QString &key) { succeeded(key); }

    bool failing() const { return !m_failures.empty(); }
    // Whether the button has started reading again and not every reading has answered yet.
    bool readingAgain() const { return !m_waiting.empty(); }
    QString message() const;
    QPushButton *button() const { return m_button; }

    static QString buttonText();

Q_SIGNALS:
    // The panel came or went (a screen hides its own busy ring while the panel shows).
    void failingChanged(bool failing);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Failure {
        QString text;
        std::function<void()> readAgain;
    };
    void readAll();
    void refresh(bool wasFailing);
    void tint();

    std::vector<std::pair<QString, Failure>> m_failures;
    std::set<QString> m_waiting;
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_button = nullptr;
    ProgressRing *m_ring = nullptr;
};

// Runs a reading of a screen through its panel: a failure is told once over the screen
// (showReadFailure) and stays in the panel, whose button runs read again; a success clears the
// reading's line. The failure does not escape.
QCoro::Task<> readThroughPanel(QPointer<ReadFailurePanel> panel, QString key, QString whatWasNotRead,
                               std::function<QCoro::Task<>()> read);
// The same started without waiting.
void startReadThroughPanel(ReadFailurePanel *panel, QString key, QString whatWasNotRead,
                           std::function<QCoro::Task<>()> read);

} // namespace qc
