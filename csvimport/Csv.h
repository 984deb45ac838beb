#pragma once
// Reading CSV text: whole files decoded whatever their encoding, the field separator chosen
// from the first line, records and fields cut with quotes, header names folded for comparison.
// Nothing here knows a particular file format; the importers do.
#include <cstdint>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace csvimport {

// Reading position in a whole text. The caller sets Text and Separator and starts Pos at 1;
// ReadCsvRecord advances Pos (1-based position of the next character to read).
struct CsvCursor {
    QString Text;
    int64_t Pos = 1;
    QString Separator = QStringLiteral(",");
};

// The fields of one record or of a header line, first field at index 0.
using CsvFields = QStringList;

// The whole file decoded: UTF-8 with its mark, UTF-16LE with its mark, valid UTF-8, else
// ISO-8859-1. Empty when the file is empty, cannot be read, is not a regular file (a folder, a
// pipe), or holds a NUL anywhere (a zero byte, or a zero code unit in UTF-16): such a file is
// unreadable as a whole, never read up to its NUL.
// Line ends are returned unchanged.
QString ReadTextFile(const QString& path);
// Decodes bytes already in memory by the same rules as ReadTextFile.
QString DecodeTextBytes(const QByteArray& bytes);

bool IsValidUtf8(const char* bytes, int64_t length);

// ";", a tab or "," from the counts of the three characters on the first line.
QString DetectSeparator(const QString& text);

// Per field of a record: true when a quote opened anywhere in it ("NULL" written in quotes is
// a text, NULL without them may mean no value).
using CsvQuotedFlags = QList<bool>;

// Reads the next record (quotes may span line ends). The fields are cleared first in any case.
// False at the end of the text. The second form also tells, field by field, which were quoted.
bool ReadCsvRecord(CsvCursor& cursor, CsvFields& fields);
bool ReadCsvRecord(CsvCursor& cursor, CsvFields& fields, CsvQuotedFlags* quoted);

// Sets the cursor at the start of the text, its line ends normalised and its separator detected,
// and reads the first record (the header) into header. False when the text holds no record.
bool StartCsvText(const QString& text, CsvCursor& cursor, CsvFields& header);

// Cuts one line already isolated by the caller into fields, each with its no-break spaces
// turned into spaces and trimmed. The fields are cleared first.
void SplitCsvLine(QStringView line, const QString& separator, CsvFields& fields);
// The same cut, without copying, for the usual line that holds no quote and no no-break space:
// views into the line, trimmed. False, with the fields cleared, for any other line, which
// SplitCsvLine cuts.
bool SplitPlainCsvLine(QStringView line, QChar separator, QList<QStringView>& fields);

// The field at the 0-based index, or an empty text outside the list.
QString FieldAt(const CsvFields& fields, int64_t index);

// Trimmed, lower-cased, French accents folded ("Révélateur " gives "revelateur").
QString NormaliseHeader(const QString& text);

// CR LF and lone CR turned into LF, as every importer reads its text.
QString NormaliseLineEnds(const QString& text);

} // namespace csvimport
