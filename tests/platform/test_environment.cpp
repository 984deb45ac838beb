#include <cstdlib>

#include <gtest/gtest.h>
#include <QDir>

#include "platform/Environment.h"

using namespace platform;

namespace {

TEST(EnvironmentTest, ProgramLocation)
{
    const QString file = ProgramFilePath();
    EXPECT_TRUE(file.endsWith(QStringLiteral("/platform_core_tests"))) << file.toStdString();
    EXPECT_TRUE(QFileInfo(file).isAbsolute());
    EXPECT_EQ(ProgramFolderPath() + QStringLiteral("platform_core_tests"), file);
    EXPECT_TRUE(BundleResourcesFolder().isEmpty());
}

TEST(EnvironmentTest, UserDataRootFollowsXdgDataHome)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const bool hadIt = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/velorane-xdg/");
    EXPECT_EQ(UserDataRoot(), QStringLiteral("/tmp/velorane-xdg"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserDataRoot(), HomeFolder() + QStringLiteral("/.local/share"));
    EXPECT_FALSE(HomeFolder().endsWith(QLatin1Char('/')));
    if (hadIt)
        qputenv("XDG_DATA_HOME", saved);
}

TEST(EnvironmentTest, RawArgumentsAreKeptAsGiven)
{
    EXPECT_TRUE(RawProgramArguments().isEmpty());
    const QStringList args = {QStringLiteral("mon film.db"), QStringLiteral("scale=1,5"), QString()};
    SetRawProgramArguments(args);
    EXPECT_EQ(RawProgramArguments(), args);
    SetRawProgramArguments({});
}

} // namespace
