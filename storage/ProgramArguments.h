#pragma once
// The program's command-line arguments, as the rest of the program sees them.
#include <QString>
#include <QStringList>

namespace storage {

// The raw arguments (platform::RawProgramArguments) without the first one that begins with
// "-psn_"; the others keep their order.
QStringList ProgramArguments();
// The rest of the first argument that begins with the prefix (case included); empty when none
// does, or when that argument is the prefix alone.
QString ProgramArgumentValue(const QString& prefix);

} // namespace storage
