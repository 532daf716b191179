// The laboratory's name printed in the header of every report: the routines that read and
// store it (setting `lab_name`) and the one holder of the name for the running program, which
// every on-screen reminder watches.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace qc {

class AppDatabase;

// The word that stands for "no name set": the seeded value, and the value of a missing or
// blank setting.
QString defaultLabName();
// True for none and for exactly the default word.
bool isDefaultLabName(const std::optional<QString> &name);

// Holds the current laboratory name (none until it is first loaded) and announces every change.
class LabNameNotifier : public QObject {
    Q_OBJECT
public:
    explicit LabNameNotifier(QObject *parent = nullptr);

    std::optional<QString> value() const { return m_value; }
    // Announces only when the value differs from the one held.
    void setValue(std::optional<QString> value);

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_value;
};

// The application-wide holder.
LabNameNotifier &labNameNotifier();

// Reads `lab_name`, trimmed; the default word when missing or blank. Puts it into the holder.
QCoro::Task<QString> loadLabName(AppDatabase &db);

// Stores the trimmed name (waiting for the write), then puts it into the holder, or the
// default word when it is empty.
QCoro::Task<> saveLabName(AppDatabase &db, QString name);

// What a failed read or store of the name says, on every screen that shows or edits it.
QString labNameNotReadText();
QString labNameNotSavedText();

} // namespace qc
