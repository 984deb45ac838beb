#pragma once
// Start-up of the application environment (widgets).
#include <memory>
#include <QApplication>

class QLocale;
class QTranslator;

namespace platform {

// Creates the QApplication, then: numeric locale "C" (numbers are written and read with "."),
// Qt's translations for button captions in the user's language, quit only on request,
// and records argv[1..] as the program arguments.
std::unique_ptr<QApplication> StartApplicationEnvironment(int& argc, char** argv);

// Loads Qt's own translations (button captions) for the locale; false when none is installed
// for it, and the captions stay English.
bool LoadButtonTranslations(QTranslator& translator, const QLocale& locale);

} // namespace platform
