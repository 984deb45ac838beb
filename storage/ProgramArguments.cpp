#include "storage/ProgramArguments.h"

#include "platform/Environment.h"

namespace storage {

QStringList ProgramArguments()
{
    // The system may pass a process serial number ("-psn_..."); it is never meant for us.
    QStringList args = platform::RawProgramArguments();
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(QStringLiteral("-psn_"))) {
            args.removeAt(i);
            break;
        }
    }
    return args;
}

QString ProgramArgumentValue(const QString& prefix)
{
    const QStringList args = ProgramArguments();
    for (const QString& arg : args) {
        if (arg.startsWith(prefix, Qt::CaseSensitive))
            return arg.mid(prefix.size());
    }
    return {};
}

} // namespace storage
