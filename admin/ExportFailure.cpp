#include "admin/ExportFailure.h"

#include "platform/Files.h"
#include "storage/Db.h"
#include "tools/WindowParts.h"

namespace admin {

void StartExportAttempt()
{
    platform::ForgetLastFileError();
}

QString ExportFailureText(const QString& message, const QString& problem)
{
    if (!problem.isEmpty())
        return message + QStringLiteral("\n\n") + problem;
    if (storage::LastDbErrorCode() != 0 && !storage::LastDbErrorText().isEmpty())
        return tools::WithDatabaseCause(message);
    const QString fileCause = platform::LastFileErrorText();
    return fileCause.isEmpty() ? message : message + QStringLiteral("\n\n") + fileCause;
}

} // namespace admin
