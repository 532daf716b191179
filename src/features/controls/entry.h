// One control result (one row of entries).
#pragma once

#include "features/controls/row_reader.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace qc {

struct Entry {
    qint64 id = 0;
    double value = 0;
    qint64 enteredAt = 0;
    // Not confirmed: shown, but kept out of every calculation.
    bool isRejected = false;
    // Stored QcVerdict name; none until the lot and analyte have a usable profile.
    std::optional<QString> verdict;
    std::optional<QString> recordedBy;
    std::optional<QString> correctiveAction;

    bool hasCorrectiveAction() const;
    // "اقدام اصلاحی: …" as every list of results shows the stored action, each of its lines read
    // in the direction it was typed in.
    QString correctiveActionLine() const;

    static Entry fromMap(const QVariantMap &row);

    // Reads the rows of one statement straight into records, the columns found once.
    class Reader {
    public:
        explicit Reader(const sqlite::Statement &statement);
        Entry read();

    private:
        RowReader m_row;
        TextCache m_verdicts;
        TextCache m_recorders;
    };
};

} // namespace qc
