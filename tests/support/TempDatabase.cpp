/*
 * Opens a fresh migrated database in a temporary folder and points storage::DatabasePath at it.
 * Reopen shuts any open connection down first, and the path is set only when opening succeeds.
 */
#include "tests/support/TempDatabase.h"

#include "storage/Db.h"
#include "storage/Migration.h"

namespace testsupport {

TempDatabase::TempDatabase(Seed seed)
{
    if (!dir_.isValid())
        return;
    path_ = dir_.filePath(QStringLiteral("Velorane.db"));
    // The Empty seed then deletes every development row.
    if (Reopen() && seed == Seed::Empty)
        ok_ = storage::ExecSql(QStringLiteral("DELETE FROM developments")) == 1;
}

TempDatabase::~TempDatabase()
{
    Close();
}

bool TempDatabase::Reopen()
{
    storage::ShutDownDatabase();
    ok_ = storage::OpenAndMigrateDatabase(path_) == 1;
    if (ok_)
        storage::DatabasePath = path_;
    return ok_;
}

void TempDatabase::Close()
{
    storage::ShutDownDatabase();
    // Cleared only when it still names this file.
    if (storage::DatabasePath == path_)
        storage::DatabasePath.clear();
}

} // namespace testsupport
