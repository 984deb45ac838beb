#pragma once
// What the table import and its key checks share: a table file as UTF-8 bytes, cut into records
// by the rules of the CSV text layer (quotes, doubled quotes, a line feed ends a record, a
// carriage return outside quotes is dropped), its header matched to the table's columns, the
// value each field gives its column, and statements of their own on the program's connection.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "admin/AdminPageState.h"
#include "admin/RowEditorData.h"
#include "admin/TableCsv.h"

struct sqlite3_stmt;

namespace admin {

// The length of the well-formed UTF-8 character at p (no overlong form, no surrogate, nothing
// beyond U+10FFFF), or 0; p < end.
size_t Utf8CharLength(const unsigned char* p, const unsigned char* end);

// The text of a table file as UTF-8 bytes, decoded by the rules of csvimport::ReadTextFile:
// empty when that reads nothing (an empty file, a NUL byte).
QByteArray TableFileUtf8(const QByteArray& fileBytes);

// One record: its fields' bytes one after the other, where each ends, and whether a quote
// opened in it.
struct ByteRecord {
    std::string Bytes;
    std::vector<size_t> Ends;
    std::vector<char> Quoted;
    size_t Count() const { return Ends.size(); }
    std::string_view Field(size_t i) const
    {
        const size_t begin = i == 0 ? 0 : Ends[i - 1];
        return std::string_view(Bytes.data() + begin, Ends[i] - begin);
    }
    QString FieldText(size_t i) const
    {
        const std::string_view field = Field(i);
        return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
    }
};

// Where the next record starts in the bytes; Separator 0 cuts no field.
struct ByteCursor {
    const char* Data = nullptr;
    size_t Size = 0;
    size_t Pos = 0;
    char Separator = 0;
};

// The next record (false at the end of the bytes).
bool ReadByteRecord(ByteCursor& cursor, ByteRecord& record);
// One field, not quoted, empty once its spaces are trimmed.
bool IsBlankByteRecord(const ByteRecord& record);

// The header of a table file matched to the table's columns.
struct FileHeader {
    ByteCursor Cursor;                           // just after the header record
    std::vector<const AdminColumn*> Columns;     // per header field: its column, or none
    int Matched = 0;                             // fields that found a column
    QStringList Ignored;                         // fields that found none, as written
    QString Error;                               // why the file cannot be loaded
};

// The first non-blank record is the header; its own line gives the separator. False (with
// Error) when there is none, a column is named twice, or no field names a column. text must
// outlive the header's cursor.
bool ReadFileHeader(const QByteArray& text, const std::vector<AdminColumn>& columns, FileHeader& out);

// One field given to its column: the value the column receives, worked out as BindColumnValue
// would bind it.
struct FieldValue {
    const AdminColumn* Column = nullptr;
    std::string_view Written;   // the field as read
    bool Quoted = false;
    ColumnValue::KindOf Kind = ColumnValue::Null;
    int64_t Integer = 0;
    double Real = 0;
    std::string_view Text;      // a text value's bytes (the field itself, or Owned)
    std::string Owned;
};

// True when the field gives its column no value, so that the table supplies its default (or a
// new id): an empty field of an integer key, and a bare empty field of a NOT NULL column that is
// not a text column.
bool FieldLeftOut(const AdminColumn& column, const ColumnRule& rule, std::string_view written, bool quoted);
// Works out the value of a field for its column (BindColumnValue's rules: a bare empty field of a
// column that allows NULL is NULL, a quoted one the empty text). False, with the refusal line in
// reason, when the column cannot hold it (ColumnValueAccepted).
bool PrepareFieldValue(const AdminColumn& column, const ColumnRule& rule, std::string_view written, bool quoted,
                       FieldValue& out, QString& reason);
// True when the text, written bare, reads back as that same text into its column; otherwise the
// export quotes it.
bool BareFieldGivesText(const AdminColumn& column, const ColumnRule& rule, std::string_view text);

// A statement of its own on the program's connection, prepared once and run many times. A
// failure is recorded as the statement layer records its own (LastDbErrorText, LastErrorIsBusy).
class OwnStatement {
public:
    OwnStatement() = default;
    OwnStatement(const OwnStatement&) = delete;
    OwnStatement& operator=(const OwnStatement&) = delete;
    OwnStatement(OwnStatement&& other) noexcept : statement_(other.statement_) { other.statement_ = nullptr; }
    OwnStatement& operator=(OwnStatement&& other) noexcept;
    ~OwnStatement();
    bool Prepare(const QString& sql);
    bool Ready() const { return statement_ != nullptr; }
    void Bind(int position, const FieldValue& value);   // position 1 is the first "?"
    void BindInt64(int position, int64_t value);
    // SQLITE_ROW, SQLITE_DONE, or an error code (recorded; the statement is then reset).
    int Step();
    int64_t ColumnInt64(int column) const;
    void Reset();
    // For reading a row's values with the SQLite calls themselves (nullptr before Prepare).
    sqlite3_stmt* Handle() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// LoadCsvIntoTable over the UTF-8 bytes of a table file.
bool LoadCsvBytesIntoTable(const QString& table, const QByteArray& text, TableImportResult& result,
                           const QString& prefix);
// The first half of a replace: deletes the rows of the table whose key the text (a table file)
// does not give, so that the load that follows leaves the table equal to the file while the
// rows that stay keep their place (and the rows of other tables that refer to them). A table
// without a key, or a file without every key column, is emptied. Never begins, commits or rolls
// back a transaction. False on a database failure, with errorLine = lead + the database's text
// (the busy sentence instead when another program holds the database). A file that cannot be
// loaded deletes nothing: the load reports it. deleted, when given, receives the number of rows
// deleted (not counting what ON DELETE actions remove).
bool DeleteRowsMissingFromBytes(const QString& table, const QByteArray& text, const QString& lead,
                                QString& errorLine, int64_t* deleted);

// The keys a file gives, each with the line that gave it first, for a table without a rowid
// (where the row a line wrote cannot be named): a key given twice is found however it is
// written ("1" and "01" in an integer key, letter case in a key compared without regard to case).
class FileKeys {
public:
    FileKeys() = default;
    FileKeys(const FileKeys&) = delete;
    FileKeys& operator=(const FileKeys&) = delete;
    ~FileKeys();
    enum class Started { Following, NothingToFollow, Failed };
    // NothingToFollow when there is no key or the header lacks a key column; Failed on a
    // database failure (the keys cannot be kept).
    Started Start(const QString& table, const std::vector<AdminColumn>& columns, const FileHeader& header);
    // The line that gave the record's key before, 0 when none did (or the record gives no whole
    // key), -1 on a database failure.
    int64_t EarlierLine(const std::vector<FieldValue>& values, int64_t line);

private:
    bool started_ = false;
    std::vector<const AdminColumn*> keys_;   // in the key's order
    OwnStatement insert_;
    OwnStatement select_;
};

// The busy sentence and the database's text, on one error line.
QString BusyLine();
// The error line of a failure: the busy sentence when another program holds the database, else
// lead and the database's text.
QString FailureLine(const QString& lead);
// The key columns of the table, in the key's order.
std::vector<const AdminColumn*> KeyColumns(const std::vector<AdminColumn>& columns);
// Per key column (as KeyColumns gives them), " COLLATE "NOCASE"" with the collation of that
// column in the table's key, or "" where the key has no index of its own (an integer key): two
// keys are the same row by the key's collation, which may differ from the column's own. False
// on a database failure.
bool KeyCollations(const QString& table, const std::vector<const AdminColumn*>& keys, QStringList& out);
// The report's line on what a replace deleted.
QString DeletionReport(const TableImportResult& result);

} // namespace admin
