#pragma once
// Windows that ask before closing (unsaved text, a running edit): every way out of the window
// (its close button, Escape, a button that calls close()) goes through one question.
#include <functional>

class QDialog;

namespace platform {

// From now on a close request of the window first calls mayClose; false keeps the window open.
// Escape is turned into a close request, so it cannot bypass the question through reject().
// accept() and done() still close at once: a window calls them after it has saved.
void SetCloseRequestHandler(QDialog& window, std::function<bool()> mayClose);

} // namespace platform
