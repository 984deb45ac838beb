/*
 * Tests for the process helpers: starting programs with a handle or detached, polling and killing
 * them, the table of external commands, and substituting a ProcessLauncher. The real runs use
 * /bin/sh scripts that first write their pid into a file in the test's temporary folder. The test
 * then reads /proc to see whether that process and its process group still run or linger as
 * zombies. The CaptureFd objects collect what reaches descriptors 1 and 2, so a test can check
 * that nothing printed by a started program got through. TearDown resets the command table, so a
 * command replaced in one test never carries over into the next.
 */
#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "platform/Files.h"
#include "platform/Process.h"
#include "tests/platform/TestSupport.h"
#include "tests/support/TestFiles.h"

using namespace platform;
using testsupport::CaptureFd;
using testsupport::FileBytes;

namespace {

// Waits up to five seconds for a condition, polling.
template <typename F>
bool Eventually(F condition)
{
    // 500 polls of 10 ms give the five seconds. The final check after the loop counts a condition
    // that became true during the last sleep.
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Reads "pid state ppid pgrp" from /proc/<pid>/stat; false when the process is gone.
bool ReadProcStat(const QString& pid, char& state, long& pgrp)
{
    const QByteArray stat = FileBytes(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    // The command name in parentheses may itself hold spaces or ')', so fields are counted from
    // the last ')'. mid(close + 2) skips ") ", which leaves state, ppid, pgrp: "123 (sh) S 1 123
    // ..." splits into S, 1, 123, ...
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 3)
        return false;
    // An empty state field becomes '?' instead of indexing an empty array.
    state = fields[0].isEmpty() ? '?' : fields[0][0];
    pgrp = fields[2].toLong();
    return true;
}

// Processes of the group that still run (zombies waiting for their parent do not count).
int LiveMembersOfGroup(long group)
{
    int live = 0;
    for (const FolderEntry& e : ListFolder(QStringLiteral("/proc"))) {
        bool numeric = false;
        // Only numeric entries in /proc are processes; the others are skipped.
        e.Name.toLong(&numeric);
        char state = '?';
        long pgrp = 0;
        // State 'Z' marks a zombie: the process has ended but its parent has not reaped it yet.
        if (numeric && ReadProcStat(e.Name, state, pgrp) && pgrp == group && state != 'Z')
            ++live;
    }
    return live;
}

bool ProcessGone(long pid)
{
    char state = '?';
    long pgrp = 0;
    // A reaped process has no /proc entry, so a stat that cannot be read means it is gone. A
    // zombie still reads, so it does not count as gone.
    return !ReadProcStat(QString::number(pid), state, pgrp);
}

class ProcessTest : public ::testing::Test {
protected:
    void TearDown() override { ResetCommandTable(); }
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // A shell script that writes its pid to a file first, so the test can watch its group.
    CommandLine Script(const QString& body) const
    {
        // sh -c takes the argument after the script as $0, so the pid file's path arrives as $0.
        // $$ is the shell's own pid, and it is written there before the body runs.
        return {QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; ") + body, Path(QStringLiteral("pid"))}};
    }
    long WaitForPid()
    {
        long pid = 0;
        // The file may not exist yet or may be half written, so it is polled until it parses to a
        // positive number. After five seconds the result is 0.
        Eventually([&] {
            pid = FileBytes(Path(QStringLiteral("pid"))).trimmed().toLong();
            return pid > 0;
        });
        return pid;
    }
    QTemporaryDir m_dir;
};

TEST_F(ProcessTest, MissingProgramIsSilentAndGivesNoHandle)
{
    CaptureFd err(2, Path("stderr"));
    CaptureFd out(1, Path("stdout"));
    // Cases: a path that does not exist, a name that is not found on PATH, and an empty program.
    const CommandLine missing[] = {
        {QStringLiteral("/nonexistent/velorane-helper"), {QStringLiteral("-x")}},
        {QStringLiteral("velorane-no-such-program-on-path"), {}},
        {QString(), {}},
    };
    for (const CommandLine& line : missing) {
        // Handle 0 means no process was started.
        EXPECT_EQ(StartProcess(line), 0) << line.Program.toStdString();
        EXPECT_FALSE(StartProcessDetached(line)) << line.Program.toStdString();
    }
    EXPECT_FALSE(IsProcessRunning(0));
    KillProcess(0);
    KillProcess(123456);   // never handed out
    EXPECT_TRUE(out.Finish().isEmpty());
    EXPECT_TRUE(err.Finish().isEmpty());
}

TEST_F(ProcessTest, OutputOfStartedProgramsNeverReachesTheUser)
{
    CaptureFd err(2, Path("stderr"));
    CaptureFd out(1, Path("stdout"));
    // A nonzero exit status must stay just as quiet as a normal exit.
    const ProcessHandle h = StartProcess(Script(QStringLiteral("echo to-stdout; echo to-stderr >&2; exit 3")));
    ASSERT_NE(h, 0);
    EXPECT_TRUE(Eventually([&] { return !IsProcessRunning(h); }));
    const long pid = WaitForPid();
    // The process must be reaped after it ends. Otherwise its /proc entry remains as a zombie.
    EXPECT_TRUE(Eventually([&] { return ProcessGone(pid); })) << "the ended program was left a zombie";
    KillProcess(h);   // already ended: nothing to do

    // Removing the first script's pid file keeps WaitForPid from reading the old pid in place of
    // the detached one's.
    ASSERT_TRUE(QFile::remove(Path("pid")));
    EXPECT_TRUE(StartProcessDetached(Script(QStringLiteral("echo detached; echo detached >&2"))));
    const long detached = WaitForPid();
    EXPECT_TRUE(Eventually([&] { return ProcessGone(detached); })) << "a detached program was left a zombie";
    EXPECT_TRUE(out.Finish().isEmpty());
    EXPECT_TRUE(err.Finish().isEmpty());
}

TEST_F(ProcessTest, KillEndsTheWholeGroupAndLeavesNoZombie)
{
    // Like systemd-inhibit, the program starts a child of its own that must end with it.
    SetCommandFor(ExternalCommand::KeepAwake, Script(QStringLiteral("sleep 60 & sleep 60; wait")));
    // The replaced KeepAwake entry runs a shell with one background sleep and one foreground
    // sleep.
    const ProcessHandle h = StartProcess(CommandFor(ExternalCommand::KeepAwake));
    ASSERT_NE(h, 0);
    const long pid = WaitForPid();
    ASSERT_GT(pid, 0);
    // The shell's pid is used as the group to watch, so this expects the started program to lead
    // its own process group that its children share.
    EXPECT_TRUE(Eventually([&] { return LiveMembersOfGroup(pid) == 3; }));   // sh and both sleeps
    EXPECT_TRUE(IsProcessRunning(h));

    KillProcess(h);
    // The handle stops counting as running as soon as KillProcess returns, without any wait.
    EXPECT_FALSE(IsProcessRunning(h));   // the handle is released
    // Both sleeps must end as well, which a signal sent only to the shell would not achieve.
    EXPECT_TRUE(Eventually([&] { return LiveMembersOfGroup(pid) == 0; })) << "the group outlived the kill";
    EXPECT_TRUE(Eventually([&] { return ProcessGone(pid); })) << "the killed program was left a zombie";
    KillProcess(h);   // a second kill is harmless
}

TEST_F(ProcessTest, ArgumentsPassUnchangedWithoutAShell)
{
    // Spaces, quotes and shell characters arrive as one argument each.
    const QString weird = QStringLiteral("a b; echo \"x\" $HOME *");
    const QString out = Path("args");
    const ProcessHandle h = StartProcess(
        {QStringLiteral("/bin/sh"),
         {QStringLiteral("-c"), QStringLiteral("printf '%s|' \"$@\" > \"$0\""), out, weird, QStringLiteral("é")}});
    ASSERT_NE(h, 0);
    ASSERT_TRUE(Eventually([&] { return !IsProcessRunning(h); }));
    // The shell characters in weird arrive unexpanded and as one argument, and é arrives intact.
    EXPECT_EQ(QString::fromUtf8(FileBytes(out)), weird + QStringLiteral("|é|"));
}

TEST_F(ProcessTest, CommandTableHoldsThePlatformsProgramsAndCanBeSubstituted)
{
#if defined(__APPLE__)
    EXPECT_EQ(CommandFor(ExternalCommand::KeepAwake).Program, QStringLiteral("/usr/bin/caffeinate"));
    EXPECT_EQ(CommandFor(ExternalCommand::KeepAwake).Arguments,
              QStringList({QStringLiteral("-dis"), QStringLiteral("-t"), QStringLiteral("10800")}));
#else
    // KeepAwake holds systemd-inhibit with six arguments; only the start of the --why text is
    // fixed.
    const CommandLine keep = CommandFor(ExternalCommand::KeepAwake);
    EXPECT_EQ(keep.Program, QStringLiteral("systemd-inhibit"));
    ASSERT_EQ(keep.Arguments.size(), 6);
    EXPECT_EQ(keep.Arguments[0], QStringLiteral("--what=idle:sleep"));
    EXPECT_EQ(keep.Arguments[1], QStringLiteral("--who=Velorane"));
    EXPECT_TRUE(keep.Arguments[2].startsWith(QStringLiteral("--why=")));
    EXPECT_EQ(keep.Arguments.mid(3),
              QStringList({QStringLiteral("--mode=block"), QStringLiteral("sleep"), QStringLiteral("10800")}));
    // Fallback sounds: the freedesktop theme's files, only when installed.
    const struct { ExternalCommand Which; const char* File; } sounds[] = {
        {ExternalCommand::BeepFallback, "bell.oga"},
        {ExternalCommand::EndFallback, "complete.oga"},
        {ExternalCommand::MelodyFallback, "message.oga"},
    };
    for (const auto& s : sounds) {
        const QString file = QStringLiteral("/usr/share/sounds/freedesktop/stereo/") + QLatin1String(s.File);
        const CommandLine line = CommandFor(s.Which);
        // The fallback uses paplay only when the sound theme file exists; otherwise Program is
        // empty, which StartProcess refuses, as the first test shows.
        if (KindOfPath(file) == FileKind::File) {
            EXPECT_EQ(line.Program, QStringLiteral("paplay"));
            EXPECT_EQ(line.Arguments, QStringList(file));
        } else {
            EXPECT_TRUE(line.Program.isEmpty()) << s.File;
        }
    }
#endif
    SetCommandFor(ExternalCommand::EndFallback, {QStringLiteral("/bin/true"), {QStringLiteral("x")}});
    EXPECT_EQ(CommandFor(ExternalCommand::EndFallback).Program, QStringLiteral("/bin/true"));
    // Resetting restores the platform's default, whatever that is here.
    ResetCommandTable();
    EXPECT_NE(CommandFor(ExternalCommand::EndFallback).Program, QStringLiteral("/bin/true"));
}

TEST_F(ProcessTest, RealKeepAwakeAndFallbacksAreSilentWhereverTheyFail)
{
    // Without a login manager (CI) systemd-inhibit fails at once, or is not installed at all.
    CaptureFd err(2, Path("stderr"));
    CaptureFd out(1, Path("stdout"));
    const ProcessHandle h = StartProcess(CommandFor(ExternalCommand::KeepAwake));
    // 0 means the program could not start. Otherwise it may already have failed on its own, and
    // the kill must still release the handle.
    if (h != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        KillProcess(h);
        EXPECT_FALSE(IsProcessRunning(h));
    }
    // The fallback may be empty or may fail; the 300 ms wait lets any output it prints arrive
    // before the capture ends.
    StartProcessDetached(CommandFor(ExternalCommand::BeepFallback));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(out.Finish().isEmpty());
    EXPECT_TRUE(err.Finish().isEmpty());
}

// A launcher that records, standing in for the system in other modules' tests.
struct RecordingLauncher : ProcessLauncher {
    std::vector<CommandLine> Started;
    std::vector<ProcessHandle> Killed;
    ProcessHandle Start(const CommandLine& line) override
    {
        Started.push_back(line);
        // 7 is a fixed made-up handle, and IsRunning reports only that one as running.
        return 7;
    }
    bool StartDetached(const CommandLine& line) override
    {
        Started.push_back(line);
        return true;
    }
    bool IsRunning(ProcessHandle handle) override { return handle == 7; }
    void Kill(ProcessHandle handle) override { Killed.push_back(handle); }
};

TEST_F(ProcessTest, SubstitutedLauncherReceivesEveryCall)
{
    RecordingLauncher rec;
    // Until it is reset with nullptr, every call below goes through rec in place of the system.
    SetProcessLauncher(&rec);
    EXPECT_EQ(StartProcess({QStringLiteral("p"), {}}), 7);
    EXPECT_TRUE(StartProcessDetached({QStringLiteral("q"), {}}));
    EXPECT_TRUE(IsProcessRunning(7));
    EXPECT_FALSE(IsProcessRunning(0));
    KillProcess(7);
    KillProcess(0);   // no handle: the launcher is not bothered
    SetProcessLauncher(nullptr);
    ASSERT_EQ(rec.Started.size(), 2u);
    EXPECT_EQ(rec.Started[1].Program, QStringLiteral("q"));
    // Killed holds only 7, so KillProcess(0) never reached the launcher.
    EXPECT_EQ(rec.Killed, std::vector<ProcessHandle>{7});
    // With nullptr the real launcher is back: a missing program gives 0, where rec would have
    // returned 7.
    EXPECT_EQ(StartProcess({QStringLiteral("/nonexistent/p"), {}}), 0);   // the system launcher again
}

} // namespace
