/*
 * Writes CSV files through a platform whole-file write. CreateCsvFile starts the target and queues
 * the byte-order mark. WriteCsvLine buffers UTF-8 lines in Pending and flushes them once they
 * reach 64 KiB. WriteCsvBytes flushes Pending before appending, so the order of the text is kept.
 * CloseCsvFile flushes, then commits or abandons the target. A failed append sets Failed, later
 * writes are dropped, and close reports false.
 */
#include "admin/TableCsvFile.h"

#include <QDir>
#include <QFile>

#include "storage/Db.h"

namespace admin {

namespace {

const qsizetype kFlushBytes = 1 << 16;

void Flush(CsvFile& file)
{
    // Pending is cleared even when its append fails, so those bytes are not tried again.
    if (file.Failed || file.Pending.isEmpty())
        return;
    if (!platform::AppendToWholeFile(file.Target, file.Pending.constData(), file.Pending.size()))
        file.Failed = true;
    file.Pending.clear();
}

} // namespace

CsvFile::~CsvFile()
{
    platform::AbandonWholeFile(Target);
}

std::unique_ptr<CsvFile> CreateCsvFile(const QString& path)
{
    auto file = std::make_unique<CsvFile>();
    file->Path = path;
    // A folder at that name cannot become a file; a plain file or a link there is replaced at
    // close (the link itself, never what it points to).
    if (!platform::BeginWholeFileWrite(file->Target, path, platform::ExistingTarget::ReplaceFileOrLink))
        return nullptr;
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
    // Flushing first keeps queued text, such as the byte-order mark and the header line, ahead of
    // these bytes.
    Flush(file);
    if (file.Failed || size == 0)
        return;
    if (!platform::AppendToWholeFile(file.Target, data, static_cast<int64_t>(size)))
        file.Failed = true;
}

bool CloseCsvFile(CsvFile& file)
{
    // Without an open descriptor there is nothing to commit, so close reports failure.
    if (file.Target.Descriptor < 0)
        return false;
    Flush(file);
    if (file.Failed) {
        platform::AbandonWholeFile(file.Target);
        return false;
    }
    // Synced, renamed into place and the folder synced; any failure leaves the old file.
    return platform::CommitWholeFile(file.Target);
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
    // Each inner quote is doubled: a"b becomes "a""b".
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
    // "/data/app.db" gives "/data/"; a path without "/" gives an empty string, since lastIndexOf
    // returns -1.
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace admin
