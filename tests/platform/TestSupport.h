#pragma once
// Output capture for the platform tests; the file and environment helpers are in tests/support/TestFiles.h.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

// Sends what this process writes to a file descriptor (stdout or stderr) into a file while alive,
// so a test can check that nothing reached the user.
class CaptureFd {
public:
    CaptureFd(int fd, const QString& path) : m_fd(fd), m_path(path)
    {
        std::fflush(nullptr);
        m_saved = ::dup(fd);
        const int out = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, fd);
        ::close(out);
    }
    ~CaptureFd() { Restore(); }
    // Restores the descriptor and returns what was written meanwhile.
    QByteArray Finish()
    {
        Restore();
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable capture>");
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(nullptr);
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
        m_saved = -1;
    }
    int m_fd;
    QString m_path;
    int m_saved = -1;
};

} // namespace testsupport
