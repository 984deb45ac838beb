#include "admin/TableCsvFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "storage/Db.h"

namespace admin {

namespace {

const qsizetype kFlushBytes = 1 << 16;

bool WriteAll(int descriptor, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

void Flush(CsvFile& file)
{
    if (file.Failed || file.Pending.isEmpty())
        return;
    if (!WriteAll(file.Descriptor, file.Pending.constData(), file.Pending.size()))
        file.Failed = true;
    file.Pending.clear();
}

void Discard(CsvFile& file)
{
    if (file.Descriptor >= 0) {
        ::close(file.Descriptor);
        file.Descriptor = -1;
    }
    if (!file.TempPath.isEmpty()) {
        ::unlink(QFile::encodeName(file.TempPath).constData());
        file.TempPath.clear();
    }
}

// The permissions a file created by open() would get: 0666 less the process's umask.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

CsvFile::~CsvFile()
{
    Discard(*this);
}

std::unique_ptr<CsvFile> CreateCsvFile(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return nullptr;
    // A folder at that name cannot become a file; anything else there is replaced at close.
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return nullptr;
    auto file = std::make_unique<CsvFile>();
    file->Path = path;
    QByteArray pattern = native + ".XXXXXX";
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0)
        return nullptr;
    file->Descriptor = descriptor;
    file->TempPath = QFile::decodeName(pattern);
    ::fchmod(descriptor, NewFileMode());
    file->Pending.append("\xEF\xBB\xBF");
    return file;
}

void WriteCsvLine(CsvFile& file, const QString& text)
{
    if (file.Failed)
        return;
    file.Pending.append(text.toUtf8());
    file.Pending.append("\r\n");
    if (file.Pending.size() >= kFlushBytes)
        Flush(file);
}

void WriteCsvBytes(CsvFile& file, const char* data, size_t size)
{
    Flush(file);
    if (file.Failed || size == 0)
        return;
    if (!WriteAll(file.Descriptor, data, static_cast<qsizetype>(size)))
        file.Failed = true;
}

bool CloseCsvFile(CsvFile& file)
{
    if (file.Descriptor < 0)
        return false;
    Flush(file);
    if (!file.Failed && ::fsync(file.Descriptor) != 0)
        file.Failed = true;
    if (::close(file.Descriptor) != 0)
        file.Failed = true;
    file.Descriptor = -1;
    // rename() replaces a link at the name itself, not what it points to.
    if (!file.Failed
        && ::rename(QFile::encodeName(file.TempPath).constData(), QFile::encodeName(file.Path).constData()) != 0)
        file.Failed = true;
    if (file.Failed) {
        Discard(file);
        return false;
    }
    file.TempPath.clear();
    return true;
}

void RemoveWrittenFiles(const QStringList& paths)
{
    for (const QString& path : paths)
        QFile::remove(path);
}

QString QuoteCsvField(const QString& text)
{
    bool quote = false;
    for (const QChar c : text) {
        if (c == u';' || c == u'"' || c == u'\n' || c == u'\r') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('"'));
    for (const QChar c : text) {
        if (c == u'"')
            out.append(QLatin1Char('"'));
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

QString DefaultExchangeFolder()
{
    const QString& path = storage::DatabasePath;
    if (path.isEmpty()) {
        QString home = QDir::homePath();
        if (!home.endsWith(QLatin1Char('/')))
            home.append(QLatin1Char('/'));
        return home;
    }
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace admin
