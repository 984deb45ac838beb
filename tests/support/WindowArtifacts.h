#pragma once
// Review images of the window tests: PNGs in "artifacts" beside the build's bin folder.
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>

namespace testsupport {

inline QString ArtifactsDir()
{
    const QString dir = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts"));
    QDir().mkpath(dir);
    return dir;
}

// Grabs a window (shown offscreen first, so every child control is laid out) into <name>.png.
inline bool SaveWindowArtifact(QWidget* window, const QString& name)
{
    if (!window)
        return false;
    if (!window->isVisible())
        window->show();
    QCoreApplication::processEvents();
    return window->grab().save(ArtifactsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace testsupport
