// Data access of the saved CBC worksheets (hema_worksheet) and the re-examinations of
// suspicious results (hema_check). Every operation is one job on the database worker.
#pragma once

#include "core/database/app_database.h"
#include "features/hematology/hema_worksheet_row.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace qc {

class HematologyRepository {
public:
    explicit HematologyRepository(AppDatabase &db);

    AppDatabase &database() const { return m_db; }

    // Inserts a sheet created now; returns its id.
    QCoro::Task<qint64> saveWorksheet(QString testType, QString title, qint64 refDate, QString payload,
                                      QString summary) const;
    // Rewrites title, reference date, payload and summary; type and creation time stay. False
    // when no row has that id (deleted meanwhile, for instance from another window).
    QCoro::Task<bool> updateWorksheet(qint64 id, QString title, qint64 refDate, QString payload,
                                      QString summary) const;
    // The newest 100 sheets of every type.
    QCoro::Task<std::vector<HemaWorksheetRow>> allWorksheets() const;
    // The newest sheets of one type, at most limit of them.
    QCoro::Task<std::vector<HemaWorksheetRow>> worksheetHistory(QString testType, int limit = 30) const;
    // Raises RowGoneError when no row has the id: the screen that asked reads its list again.
    QCoro::Task<> deleteWorksheet(qint64 id) const;

    // Records a re-examination created now; a result without a value is stored as NULL.
    QCoro::Task<> saveCheck(QString sampleId, QString parameter, std::optional<double> initialResult,
                            std::optional<double> repeatResult, std::optional<double> finalResult,
                            QString reason, QString approvedBy, bool reportable) const;

private:
    AppDatabase &m_db;
};

} // namespace qc
