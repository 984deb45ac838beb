#pragma once
// Test fixture: a fresh, migrated database in its own temporary folder.
//
//   testsupport::TempDatabase db;          // open, migrated, sample scenario present
//   ASSERT_TRUE(db.Ok());
//   testsupport::TempDatabase empty(testsupport::TempDatabase::Seed::Empty);   // no scenario
//
// storage::DatabasePath is set to the file; the connection is shut down by the destructor.
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TempDatabase {
public:
    enum class Seed { Sample, Empty };

    explicit TempDatabase(Seed seed = Seed::Sample);
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    // True when the database is open and migrated.
    bool Ok() const { return ok_; }
    // The database file and the temporary folder that holds it (removed by the destructor).
    QString Path() const { return path_; }
    QString Folder() const { return dir_.path(); }
    // Closes and opens the same file again through OpenAndMigrateDatabase; true on success.
    // Like any start, this seeds the sample scenario again when no scenario exists.
    bool Reopen();
    // Closes the connection (the destructor does it too).
    void Close();

private:
    QTemporaryDir dir_;
    QString path_;
    bool ok_ = false;
};

} // namespace testsupport
