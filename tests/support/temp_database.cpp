/*
 * Opens a SQLite file in the temporary folder and runs init() to its end before the constructor
 * returns.
 */
#include "support/temp_database.h"

#include "support/run_sync.h"

namespace qc::test {

TempDatabase::TempDatabase() : TempDatabase(QStringLiteral("vestrabel.db")) {}

TempDatabase::TempDatabase(const QString &fileName)
    : m_path(m_dir.filePath(fileName)), m_db(std::make_unique<AppDatabase>(m_path))
{
    runSync(m_db->init());
}

} // namespace qc::test
