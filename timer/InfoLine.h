#pragma once
// The line about the current scenario under the help lines of the main window, and the warning
// shown instead when its stock developer has already served.
#include <QString>

namespace timer {

// The warning, or empty. Cached by scenario, films, development time and dilution.
QString StockDeveloperNotice();
// The summary of the current scenario, possibly empty.
QString DevelopmentInfoLine();
// Makes the next drawing work the warning out again from the database.
void ForgetStockNotice();

} // namespace timer
