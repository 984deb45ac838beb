/*
 * Checks the environment queries: the running test program's own absolute path and folder, the
 * user data root taken from XDG_DATA_HOME or else from the home folder, and the raw argument list,
 * which is stored and returned unchanged.
 */
#include <gtest/gtest.h>
#include <QFileInfo>

#include "platform/Environment.h"
#include "tests/support/TestFiles.h"

using namespace platform;
using testsupport::ScopedEnv;

namespace {

TEST(EnvironmentTest, ProgramLocation)
{
    const QString file = ProgramFilePath();
    EXPECT_TRUE(file.endsWith(QStringLiteral("/platform_core_tests"))) << file.toStdString();
    EXPECT_TRUE(QFileInfo(file).isAbsolute());
    // Appending the bare name gives the file path back, so the folder path ends with a slash.
    EXPECT_EQ(ProgramFolderPath() + QStringLiteral("platform_core_tests"), file);
    EXPECT_TRUE(BundleResourcesFolder().isEmpty());
}

TEST(EnvironmentTest, UserDataRootFollowsXdgDataHome)
{
    {
        const ScopedEnv xdg("XDG_DATA_HOME", "/tmp/velorane-xdg/");
        // The variable's trailing slash is dropped.
        EXPECT_EQ(UserDataRoot(), QStringLiteral("/tmp/velorane-xdg"));
    }
    const ScopedEnv noXdg("XDG_DATA_HOME");
    EXPECT_EQ(UserDataRoot(), HomeFolder() + QStringLiteral("/.local/share"));
    EXPECT_FALSE(HomeFolder().endsWith(QLatin1Char('/')));
}

TEST(EnvironmentTest, RawArgumentsAreKeptAsGiven)
{
    EXPECT_TRUE(RawProgramArguments().isEmpty());
    const QStringList args = {QStringLiteral("mon film.db"), QStringLiteral("scale=1,5"), QString()};
    SetRawProgramArguments(args);
    EXPECT_EQ(RawProgramArguments(), args);
    // Reset to empty so the next test sees no arguments.
    SetRawProgramArguments({});
}

} // namespace
