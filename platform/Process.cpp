#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/Files.h"

extern char** environ;

namespace platform {

namespace {

// One started program, shared between the table of handles and the thread that reaps it.
struct Child {
    pid_t Pid = 0;
    std::mutex Lock;
    bool Exited = false;   // set before the zombie is reaped, so its pid is never signalled after reuse
    bool Watched = true;   // false when no reaping thread could be started: polled instead
};

// Without a reaping thread, the child's end is collected when someone asks about it.
void PollUnwatched(Child& child)
{
    if (child.Watched || child.Exited)
        return;
    int status = 0;
    const pid_t rc = ::waitpid(child.Pid, &status, WNOHANG);
    if (rc == child.Pid || (rc < 0 && errno == ECHILD))
        child.Exited = true;
}

// The launcher of the running computer: posix_spawn, never a shell.
class SystemLauncher : public ProcessLauncher {
public:
    ProcessHandle Start(const CommandLine& line) override
    {
        const pid_t pid = Spawn(line);
        if (pid <= 0)
            return 0;
        auto child = std::make_shared<Child>();
        child->Pid = pid;
        Reap(child);
        std::lock_guard<std::mutex> guard(m_lock);
        const ProcessHandle handle = ++m_lastHandle;
        m_children[handle] = child;
        return handle;
    }

    bool StartDetached(const CommandLine& line) override
    {
        const pid_t pid = Spawn(line);
        if (pid <= 0)
            return false;
        // Nobody waits for it, but its exit status is still collected so it leaves no zombie.
        auto child = std::make_shared<Child>();
        child->Pid = pid;
        Reap(child);
        return true;
    }

    bool IsRunning(ProcessHandle handle) override
    {
        const std::shared_ptr<Child> child = Find(handle);
        if (!child)
            return false;
        std::lock_guard<std::mutex> guard(child->Lock);
        PollUnwatched(*child);
        return !child->Exited;
    }

    void Kill(ProcessHandle handle) override
    {
        std::shared_ptr<Child> child;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            const auto it = m_children.find(handle);
            if (it == m_children.end())
                return;
            child = it->second;
            m_children.erase(it);
        }
        std::lock_guard<std::mutex> guard(child->Lock);
        PollUnwatched(*child);
        // The whole group: keep-awake helpers start children of their own (systemd-inhibit's sleep).
        if (!child->Exited)
            ::kill(-child->Pid, SIGTERM);
    }

private:
    static bool ProgramExists(const QString& program)
    {
        if (program.isEmpty())
            return false;
        if (program.contains(QLatin1Char('/'))) {
            const QFileInfo file(program);
            return file.isFile() && file.isExecutable();
        }
        return !QStandardPaths::findExecutable(program).isEmpty();
    }

    static pid_t Spawn(const CommandLine& line)
    {
        // A program that is not there is refused here rather than by the spawn: where the spawn
        // cannot report a failed start (a user-mode emulator), it would hand out a dead child.
        if (!ProgramExists(line.Program))
            return 0;
        std::vector<QByteArray> storage;
        storage.reserve(static_cast<size_t>(line.Arguments.size()) + 1);
        storage.push_back(QFile::encodeName(line.Program));
        for (const QString& a : line.Arguments)
            storage.push_back(a.toUtf8());
        std::vector<char*> argv;
        argv.reserve(storage.size() + 1);
        for (QByteArray& s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        if (posix_spawn_file_actions_init(&actions) != 0)
            return 0;
        if (posix_spawnattr_init(&attr) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return 0;
        }
        // Nothing of the child reaches the user's terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Its own process group, default signal handling and no blocked signals,
        // whatever the program (SDL, Qt, tests) did with its own.
        sigset_t empty;
        sigemptyset(&empty);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
            sigaddset(&defaults, s);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setsigmask(&attr, &empty);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK
                                                           | POSIX_SPAWN_SETSIGDEF));
        pid_t pid = 0;
        // A name without "/" is looked up in PATH; a missing program fails here, silently.
        const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : 0;
    }

    // A background thread waits for the child's end and collects it.
    static void Reap(const std::shared_ptr<Child>& child)
    {
        try {
            StartReaper(child);
        } catch (...) {
            // No thread to spare (resources exhausted): the handle is polled instead.
            std::lock_guard<std::mutex> guard(child->Lock);
            child->Watched = false;
        }
    }

    static void StartReaper(const std::shared_ptr<Child>& child)
    {
        std::thread([child] {
            siginfo_t info{};
            for (;;) {
                // WNOWAIT: the zombie stays until it is marked, so Kill never signals a reused pid.
                const int rc = ::waitid(P_PID, static_cast<id_t>(child->Pid), &info, WEXITED | WNOWAIT);
                if (rc == 0 || errno != EINTR)
                    break;
            }
            {
                std::lock_guard<std::mutex> guard(child->Lock);
                child->Exited = true;
            }
            int status = 0;
            while (::waitpid(child->Pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }

    std::shared_ptr<Child> Find(ProcessHandle handle)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_children.find(handle);
        return it == m_children.end() ? nullptr : it->second;
    }

    std::mutex m_lock;
    ProcessHandle m_lastHandle = 0;
    std::map<ProcessHandle, std::shared_ptr<Child>> m_children;
};

// Globals of the process module.
SystemLauncher g_systemLauncher;
ProcessLauncher* g_launcher = nullptr;   // nullptr: the system launcher
std::map<ExternalCommand, CommandLine> g_commandOverrides;

ProcessLauncher& Launcher() { return g_launcher != nullptr ? *g_launcher : g_systemLauncher; }

#if !defined(__APPLE__)
// A freedesktop theme sound, played with the PulseAudio player, when the theme is installed.
CommandLine ThemeSound(const char* file)
{
    const QString path = QStringLiteral("/usr/share/sounds/freedesktop/stereo/") + QLatin1String(file);
    if (KindOfPath(path) != FileKind::File)
        return {};
    return {QStringLiteral("paplay"), {path}};
}
#endif

CommandLine DefaultCommand(ExternalCommand which)
{
#if defined(__APPLE__)
    const QString afplay = QStringLiteral("/usr/bin/afplay");
    switch (which) {
    case ExternalCommand::KeepAwake:
        return {QStringLiteral("/usr/bin/caffeinate"),
                {QStringLiteral("-dis"), QStringLiteral("-t"), QStringLiteral("10800")}};
    case ExternalCommand::BeepFallback:
        return {afplay, {QStringLiteral("/System/Library/Sounds/Ping.aiff")}};
    case ExternalCommand::EndFallback:
        return {afplay, {QStringLiteral("/System/Library/Sounds/Funk.aiff")}};
    case ExternalCommand::MelodyFallback:
        return {afplay, {QStringLiteral("/System/Library/Sounds/Tink.aiff")}};
    }
#else
    switch (which) {
    case ExternalCommand::KeepAwake:
        return {QStringLiteral("systemd-inhibit"),
                {QStringLiteral("--what=idle:sleep"), QStringLiteral("--who=Velorane"),
                 QStringLiteral("--why=Une étape de développement est en cours"),
                 QStringLiteral("--mode=block"), QStringLiteral("sleep"), QStringLiteral("10800")}};
    case ExternalCommand::BeepFallback:
        return ThemeSound("bell.oga");
    case ExternalCommand::EndFallback:
        return ThemeSound("complete.oga");
    case ExternalCommand::MelodyFallback:
        return ThemeSound("message.oga");
    }
#endif
    return {};
}

} // namespace

CommandLine CommandFor(ExternalCommand which)
{
    const auto it = g_commandOverrides.find(which);
    if (it != g_commandOverrides.end())
        return it->second;
    return DefaultCommand(which);
}

void SetCommandFor(ExternalCommand which, const CommandLine& line) { g_commandOverrides[which] = line; }

void ResetCommandTable() { g_commandOverrides.clear(); }

void SetProcessLauncher(ProcessLauncher* launcher) { g_launcher = launcher; }

ProcessHandle StartProcess(const CommandLine& line) { return Launcher().Start(line); }

bool StartProcessDetached(const CommandLine& line) { return Launcher().StartDetached(line); }

bool IsProcessRunning(ProcessHandle handle) { return handle != 0 && Launcher().IsRunning(handle); }

void KillProcess(ProcessHandle handle)
{
    if (handle != 0)
        Launcher().Kill(handle);
}

} // namespace platform
