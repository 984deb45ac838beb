#pragma once
// Shared by the tests of the page's CSV buttons: the page's status line, the boxes shown, and
// the copies made beside the database.
#include <memory>
#include <QDir>
#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>

#include "admin/AdminPage.h"
#include "admin/AdminPageState.h"
#include "platform/Dialogs.h"
#include "tests/admin/TableCsvTestSupport.h"
#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"

namespace csvtest {

inline QString Status()
{
    return admin::AdminWindow->Status->text();
}

inline const platform::dialogscript::ShownDialog& LastShown()
{
    return platform::dialogscript::Shown().back();
}

inline QStringList Headlines()
{
    QStringList out;
    for (const auto& shown : platform::dialogscript::Shown())
        out << shown.Headline;
    return out;
}

inline QStringList BackupsBeside(const QString& databaseFolder)
{
    return QDir(databaseFolder).entryList(QStringList{QStringLiteral("*_backup_*.db")}, QDir::Files);
}

// What each test of the buttons starts from: the program's surroundings, a database holding
// every data table, a folder for the files, and the page built with the films shown.
struct CsvPage {
    std::unique_ptr<windowtest::Environment> Env;
    std::unique_ptr<testsupport::TempDatabase> Db;
    std::unique_ptr<QTemporaryDir> Out;
};

inline bool OpenCsvPage(CsvPage& page)
{
    page.Env = std::make_unique<windowtest::Environment>();
    page.Db = std::make_unique<testsupport::TempDatabase>(testsupport::TempDatabase::Seed::Empty);
    page.Out = std::make_unique<QTemporaryDir>();
    if (!page.Db->Ok() || !page.Out->isValid() || !FillDataTables())
        return false;
    admin::ResetAdminState();
    admin::BuildAdminPageWindow(nullptr);
    admin::SelectAdminTable(QStringLiteral("films"));
    return true;
}

inline void CloseCsvPage(CsvPage& page)
{
    admin::DestroyAdminPageWindow();
    admin::ResetAdminState();
    page.Db.reset();
    page.Out.reset();
    page.Env.reset();
}

} // namespace csvtest
