#include "platform/Application.h"

#include <clocale>

#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/Environment.h"
#include "platform/KeyPresses.h"

namespace platform {

bool LoadButtonTranslations(QTranslator& translator, const QLocale& locale)
{
    // The captions follow the first of the user's preferred languages that the program speaks:
    // French, German, Italian or Spanish, else English (Qt's own captions, no file).
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& name : locale.uiLanguages()) {
        const QLocale preferred(name);
        QString code;
        switch (preferred.language()) {
        case QLocale::English: return false;
        case QLocale::French: code = QStringLiteral("fr"); break;
        case QLocale::German: code = QStringLiteral("de"); break;
        case QLocale::Italian: code = QStringLiteral("it"); break;
        case QLocale::Spanish: code = QStringLiteral("es"); break;
        default: continue;
        }
        return translator.load(QStringLiteral("qtbase_") + code, folder);
    }
    return false;
}

std::unique_ptr<QApplication> StartApplicationEnvironment(int& argc, char** argv)
{
    // The program's own arguments, read before the application object takes out the options it
    // knows: a database named "-reverse" is a file name, not Qt's option.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QFile::decodeName(argv[i]));

    auto app = std::make_unique<QApplication>(argc, argv);
    // Qt has just set the user's locale; numbers in SQL, CSV and on screen are always written
    // and read with ".", so the C library's numeric conventions go back to "C".
    std::setlocale(LC_NUMERIC, "C");

    auto* translator = new QTranslator(app.get());   // owned by the application
    if (LoadButtonTranslations(*translator, QLocale::system()))
        QCoreApplication::installTranslator(translator);

    // Keys are tracked from the first window on: a key held down acts once.
    WatchKeys();

    // The program quits through its own paths only (the quit question while a step runs).
    app->setQuitOnLastWindowClosed(false);

    SetRawProgramArguments(args);
    return app;
}

} // namespace platform
