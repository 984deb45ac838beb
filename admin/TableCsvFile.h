#pragma once
// Writing the CSV files of the administration page: UTF-8 with a byte-order mark, CR LF after
// every line, fields quoted only when they must be. A file is built beside its final name and
// put in place whole by CloseCsvFile, so a failed export never leaves a half-written file under
// the name the user chose, and a link found at that name is replaced, never followed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/Files.h"

namespace admin {

// An open CSV file. Writes are buffered; any failure is remembered and reported by CloseCsvFile.
struct CsvFile {
    QString Path;       // the name the file gets when closed
    platform::WholeFileWrite Target;   // written beside that name meanwhile, put in place at close
    QByteArray Pending;
    bool Failed = false;
    ~CsvFile();   // a file never closed is removed: nothing half-written stays
};

// Creates the file (an existing file at that path is replaced when it is closed) and writes
// the UTF-8 byte-order mark. nullptr when it cannot be created (missing or read-only folder,
// a folder at that path).
std::unique_ptr<CsvFile> CreateCsvFile(const QString& path);
// The text in UTF-8 followed by CR LF.
void WriteCsvLine(CsvFile& file, const QString& text);
// Bytes already in the file's form (UTF-8, lines ended by CR LF), written after what is pending.
void WriteCsvBytes(CsvFile& file, const char* data, size_t size);
// Writes what is pending, syncs and puts the file at its name. False when anything failed
// (the temporary file is then removed and an existing file at the path stays as it was).
bool CloseCsvFile(CsvFile& file);

// Deletes the files an export of several files wrote before one of them failed, so that no
// folder import can take a half-written export for a whole one.
void RemoveWrittenFiles(const QStringList& paths);

// Enclosed in double quotes, inner quotes doubled, when the text holds ";", a double quote, a
// line feed or a carriage return; otherwise unchanged.
QString QuoteCsvField(const QString& text);

// The folder part of the database path (with its last "/"), or the home folder with a
// trailing "/" when no database path is known: where the exchange dialogs start.
QString DefaultExchangeFolder();

} // namespace admin
