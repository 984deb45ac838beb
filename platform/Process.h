#pragma once
// External programs: started with a program and an argument list, never through a shell.
#include <cstdint>
#include <QString>
#include <QStringList>

namespace platform {

struct CommandLine {
    QString Program;
    QStringList Arguments;
};

// The programs the timer starts. One table, so tests can substitute a recording script.
enum class ExternalCommand { KeepAwake, BeepFallback, EndFallback, MelodyFallback };
CommandLine CommandFor(ExternalCommand which);
void SetCommandFor(ExternalCommand which, const CommandLine& line);
void ResetCommandTable();

using ProcessHandle = int64_t;   // 0 = none

struct ProcessLauncher {
    virtual ~ProcessLauncher() = default;
    // Starts in its own process group, keeps a handle; 0 when it could not start.
    virtual ProcessHandle Start(const CommandLine& line) = 0;
    // Fire and forget; never waited for.
    virtual bool StartDetached(const CommandLine& line) = 0;
    virtual bool IsRunning(ProcessHandle handle) = 0;
    // Ends the process group (SIGTERM) when it still runs; the handle is released.
    virtual void Kill(ProcessHandle handle) = 0;
};

// nullptr restores the system launcher.
void SetProcessLauncher(ProcessLauncher* launcher);
ProcessHandle StartProcess(const CommandLine& line);
bool StartProcessDetached(const CommandLine& line);
bool IsProcessRunning(ProcessHandle handle);
void KillProcess(ProcessHandle handle);

} // namespace platform
