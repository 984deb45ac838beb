/*
 * Chooses the cause shown under a failed export's message. A problem the export named comes first,
 * then a database error that has both a code and a text, then the last file error, which
 * StartExportAttempt clears first so that an older one is never reported.
 */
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
        return tools::WithFailureCause(message, problem);
    if (storage::LastDbErrorCode() != 0 && !storage::LastDbErrorText().isEmpty())
        return tools::WithDatabaseCause(message);
    return tools::WithFailureCause(message, platform::LastFileErrorText());
}

QString SubfolderFailureText(const QString& folder, const QString& cause)
{
    return tools::WithFailureCause(QStringLiteral("Impossible de créer le sous-dossier dans :\n") + folder, cause);
}

} // namespace admin
