#include "admin/TableCsvRecords.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sqlite3.h>

#include "admin/AdminPageData.h"
#include "csvimport/Csv.h"
#include "storage/Collation.h"
#include "storage/Db.h"

namespace admin {

// The length of the well-formed UTF-8 character at p (no overlong form, no surrogate, nothing
// beyond U+10FFFF), or 0.
size_t Utf8CharLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (static_cast<size_t>(end - p) < length || p[1] < low || p[1] > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

namespace {

// Well-formed UTF-8 throughout (no overlong form, no surrogate, nothing beyond U+10FFFF, no
// NUL): the bytes QString::fromUtf8 would decode and give back unchanged.
bool IsStrictUtf8(const unsigned char* p, size_t size)
{
    const unsigned char* end = p + size;
    while (p < end) {
        if (*p >= 0x01 && *p < 0x80) {
            ++p;
            continue;
        }
        const size_t length = Utf8CharLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "-"? then 1 to 18 digits: an integer of 64 bits whatever its digits.
bool IsPlainInteger(std::string_view text)
{
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t digits = text.size() - i;
    if (digits == 0 || digits > 18)
        return false;
    for (; i < text.size(); ++i) {
        if (!IsAsciiDigit(text[i]))
            return false;
    }
    return true;
}

// "-"? digits, then "." and digits or nothing: a decimal whose nearest double from_chars gives.
bool IsPlainDecimal(std::string_view text)
{
    if (text.size() > 40)
        return false;
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t start = i;
    while (i < text.size() && IsAsciiDigit(text[i]))
        ++i;
    if (i == start)
        return false;
    if (i == text.size())
        return true;
    if (text[i] != '.')
        return false;
    const size_t fraction = ++i;
    while (i < text.size() && IsAsciiDigit(text[i]))
        ++i;
    return i == text.size() && i > fraction;
}

} // namespace

QByteArray TableFileUtf8(const QByteArray& fileBytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(fileBytes.constData());
    const size_t size = static_cast<size_t>(fileBytes.size());
    const bool mark = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    const bool utf16 = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    if (!utf16) {
        const size_t skip = mark ? 3 : 0;
        // A mark right after the mark is dropped by the decoding too: left to it.
        const bool second = size >= skip + 3 && data[skip] == 0xEF && data[skip + 1] == 0xBB && data[skip + 2] == 0xBF;
        if (!second && IsStrictUtf8(data + skip, size - skip))
            return fileBytes.mid(static_cast<qsizetype>(skip));
    }
    // Any other encoding, or bytes to mend, by the text layer's own rules.
    return csvimport::DecodeTextBytes(fileBytes).toUtf8();
}

bool ReadByteRecord(ByteCursor& cursor, ByteRecord& record)
{
    record.Bytes.clear();
    record.Ends.clear();
    record.Quoted.clear();
    const char* data = cursor.Data;
    const size_t size = cursor.Size;
    if (cursor.Pos >= size)
        return false;
    const char separator = cursor.Separator;
    size_t i = cursor.Pos;
    bool quoted = false;
    while (i < size) {
        const char c = data[i++];
        if (c == '"') {
            // The inside of the quotes, a doubled quote read as one, up to the closing quote (or
            // the end for a quote never closed).
            while (i < size) {
                const void* found = std::memchr(data + i, '"', size - i);
                const size_t quote = found == nullptr ? size : static_cast<size_t>(static_cast<const char*>(found) - data);
                record.Bytes.append(data + i, quote - i);
                i = quote;
                if (i >= size)
                    break;
                ++i;
                if (i < size && data[i] == '"') {
                    record.Bytes.push_back('"');
                    ++i;
                } else {
                    break;
                }
            }
            quoted = true;
        } else if (separator != 0 && c == separator) {
            record.Ends.push_back(record.Bytes.size());
            record.Quoted.push_back(quoted);
            quoted = false;
        } else if (c == '\n') {
            break;
        } else if (c != '\r') {   // a CR outside quotes is dropped
            size_t end = i;
            while (end < size) {
                const char next = data[end];
                if (next == '"' || next == '\n' || next == '\r' || (separator != 0 && next == separator))
                    break;
                ++end;
            }
            record.Bytes.append(data + i - 1, end - i + 1);
            i = end;
        }
    }
    record.Ends.push_back(record.Bytes.size());
    record.Quoted.push_back(quoted);
    cursor.Pos = i;
    return true;
}

bool IsBlankByteRecord(const ByteRecord& record)
{
    // A quoted field is a value, the empty text "" included: the export writes it so.
    if (record.Count() != 1 || record.Quoted[0] != 0)
        return false;
    const std::string_view field = record.Field(0);
    for (const char c : field) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return record.FieldText(0).trimmed().isEmpty();   // spaces beyond ASCII
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
            return false;
    }
    return true;
}

bool ReadFileHeader(const QByteArray& text, const std::vector<AdminColumn>& columns, FileHeader& out)
{
    // Records are cut without a separator to find the header: a record made only of spaces is
    // blank whatever the separator, and one holding a separator character is not.
    ByteCursor cursor;
    cursor.Data = text.constData();
    cursor.Size = static_cast<size_t>(text.size());
    ByteRecord record;
    size_t start = 0;
    bool found = false;
    while (true) {
        start = cursor.Pos;
        if (!ReadByteRecord(cursor, record))
            break;
        if (!IsBlankByteRecord(record)) {
            found = true;
            break;
        }
    }
    if (!found) {
        out.Error = QStringLiteral("aucune ligne d'en-têtes.");
        return false;
    }
    // The separator: the most frequent of ";", "," and a tab in the header record, outside
    // quotes (a column's name may hold any of them).
    int64_t semicolons = 0;
    int64_t commas = 0;
    int64_t tabs = 0;
    bool inQuotes = false;
    for (size_t at = start; at < cursor.Size && (inQuotes || cursor.Data[at] != '\n'); ++at) {
        const char c = cursor.Data[at];
        if (c == '"')
            inQuotes = !inQuotes;
        if (inQuotes)
            continue;
        semicolons += c == ';';
        commas += c == ',';
        tabs += c == '\t';
    }
    char separator = ',';
    if (semicolons > 0 && semicolons >= commas && semicolons >= tabs)
        separator = ';';
    else if (commas < tabs)
        separator = '\t';
    out.Cursor = cursor;
    out.Cursor.Pos = start;
    out.Cursor.Separator = separator;
    ReadByteRecord(out.Cursor, record);

    // Each header's column (the first of that name as the database matches column names: ASCII
    // letters without regard to case), or none. The header as written first: a column name may
    // begin or end with spaces; then trimmed.
    const size_t headerCount = record.Count();
    out.Columns.assign(headerCount, nullptr);
    const auto columnNamed = [&columns](const QString& header) -> const AdminColumn* {
        for (const AdminColumn& column : columns) {
            if (storage::CompareNoCase(column.Name, header) == 0)
                return &column;
        }
        return nullptr;
    };
    for (size_t h = 0; h < headerCount; ++h) {
        const QString name = record.FieldText(h);
        const AdminColumn* column = columnNamed(name);
        if (column == nullptr)
            column = columnNamed(name.trimmed());
        if (column == nullptr) {
            out.Ignored << name;
            continue;
        }
        for (size_t earlier = 0; earlier < h; ++earlier) {
            if (out.Columns[earlier] == column) {
                out.Error = QStringLiteral("la colonne « ") + column->Name
                    + QStringLiteral(" » est nommée deux fois dans les en-têtes.");
                out.Ignored.clear();
                return false;
            }
        }
        out.Columns[h] = column;
        ++out.Matched;
    }
    if (out.Matched == 0) {
        out.Error = QStringLiteral("aucune colonne du fichier ne correspond à la table (en-têtes attendus : "
                                   "les noms de colonnes de la table).");
        return false;
    }
    return true;
}

bool PrepareFieldValue(const AdminColumn& column, const ColumnRule& rule, std::string_view written, bool quoted,
                       FieldValue& out, QString& reason)
{
    out.Column = &column;
    out.Written = written;
    out.Quoted = quoted;
    out.Owned.clear();
    out.Text = std::string_view();
    // Bare, an empty field of a column that allows NULL is no value, and so is NULL; quoted,
    // both are texts ("" the empty text), in every column.
    if (!quoted && ((written.empty() && (column.NotNull == 0 || !rule.Text)) || written == "NULL")) {
        out.Kind = ColumnValue::Null;
        return true;
    }
    // The usual values, read straight from their bytes: a text for a text column, plain digits
    // for a number column.
    if ((rule.Text && !rule.Number && !rule.NoAffinity) || (written.empty() && !rule.ProgramNumber)) {
        out.Kind = ColumnValue::Text;
        out.Text = written;
        return true;
    }
    if (rule.Number && !rule.Text && rule.Integer && IsPlainInteger(written)) {
        int64_t value = 0;
        std::from_chars(written.data(), written.data() + written.size(), value);
        if (!rule.Int32 || storage::FitsInt32(value)) {
            out.Kind = ColumnValue::Integer;
            out.Integer = value;
            return true;
        }
    }
    if (rule.Number && !rule.Text && !rule.Integer && IsPlainDecimal(written)) {
        double value = 0;
        const auto parsed = std::from_chars(written.data(), written.data() + written.size(), value);
        if (parsed.ec == std::errc()) {
            out.Kind = ColumnValue::Real;
            out.Real = value;
            return true;
        }
    }
    // Anything else by the rules of the row editor, which also say what they refuse.
    const QString text = QString::fromUtf8(written.data(), static_cast<qsizetype>(written.size()));
    QString refusal;
    if (!ColumnValueAccepted(rule, text, column, &refusal, quoted)) {
        reason = refusal.isEmpty() ? column.Name : refusal;
        return false;
    }
    const ColumnValue value = ColumnValueFor(text, rule, quoted);
    out.Kind = value.Kind;
    out.Integer = value.IntegerValue;
    out.Real = value.RealValue;
    if (value.Kind == ColumnValue::Text) {
        out.Owned = value.TextValue.toStdString();
        out.Text = written == out.Owned ? written : std::string_view();
    }
    return true;
}

bool FieldLeftOut(const AdminColumn& column, const ColumnRule& rule, std::string_view written, bool quoted)
{
    // An integer key holds no text: an empty field there asks for a new id, quoted or not.
    return written.empty() && (rule.IntegerKey || (!quoted && column.NotNull != 0 && !rule.Text));
}

bool BareFieldGivesText(const AdminColumn& column, const ColumnRule& rule, std::string_view text)
{
    if (FieldLeftOut(column, rule, text, false))
        return false;
    FieldValue value;
    QString reason;
    if (!PrepareFieldValue(column, rule, text, false, value, reason) || value.Kind != ColumnValue::Text)
        return false;
    return (value.Text.data() != nullptr ? value.Text : std::string_view(value.Owned)) == text;
}

OwnStatement& OwnStatement::operator=(OwnStatement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = other.statement_;
        other.statement_ = nullptr;
    }
    return *this;
}

OwnStatement::~OwnStatement()
{
    sqlite3_finalize(statement_);
}

bool OwnStatement::Prepare(const QString& sql)
{
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    sqlite3* db = storage::DbHandle();
    if (db == nullptr) {
        storage::RecordOutsideFailure(SQLITE_MISUSE, QStringLiteral("no database is open"));
        return false;
    }
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &statement_, nullptr) != SQLITE_OK) {
        storage::RecordOutsideFailure(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        return false;
    }
    return true;
}

void OwnStatement::Bind(int position, const FieldValue& value)
{
    switch (value.Kind) {
    case ColumnValue::Null:
        sqlite3_bind_null(statement_, position);
        break;
    case ColumnValue::Integer:
        sqlite3_bind_int64(statement_, position, value.Integer);
        break;
    case ColumnValue::Real:
        sqlite3_bind_double(statement_, position, value.Real);
        break;
    case ColumnValue::Text: {
        // The field's own bytes, or the text the rules made of it: both stay in place until the
        // statement has run (every run binds every position again).
        const bool own = value.Text.data() == nullptr;
        const char* data = own ? value.Owned.data() : value.Text.data();
        const size_t size = own ? value.Owned.size() : value.Text.size();
        sqlite3_bind_text64(statement_, position, data == nullptr ? "" : data, size, SQLITE_STATIC, SQLITE_UTF8);
        break;
    }
    }
}

void OwnStatement::BindInt64(int position, int64_t value)
{
    sqlite3_bind_int64(statement_, position, value);
}

int OwnStatement::Step()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return rc;
    if (rc != SQLITE_DONE) {
        sqlite3* db = storage::DbHandle();
        storage::RecordOutsideFailure(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_reset(statement_);
    return rc;
}

int64_t OwnStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

void OwnStatement::Reset()
{
    sqlite3_reset(statement_);
}

QString BusyLine()
{
    return storage::BusyDatabaseSentence() + QLatin1Char(' ') + storage::LastDbErrorText();
}

QString FailureLine(const QString& lead)
{
    return storage::LastErrorIsBusy() ? BusyLine() : lead + storage::LastDbErrorText();
}

std::vector<const AdminColumn*> KeyColumns(const std::vector<AdminColumn>& columns)
{
    std::vector<const AdminColumn*> keys;
    for (const AdminColumn& column : columns) {
        if (column.Pk > 0)
            keys.push_back(&column);
    }
    std::sort(keys.begin(), keys.end(), [](const AdminColumn* a, const AdminColumn* b) { return a->Pk < b->Pk; });
    return keys;
}

bool KeyCollations(const QString& table, const std::vector<const AdminColumn*>& keys, QStringList& out)
{
    out.clear();
    // The collation of each key column in the key's own index: an integer key has none.
    std::vector<std::pair<QString, QString>> collations;
    storage::BindText(1, table);
    bool ok = storage::StartQuery(QStringLiteral("SELECT x.name, x.coll FROM pragma_index_list(?) AS l, "
                                                 "pragma_index_xinfo(l.name) AS x WHERE l.origin = 'pk' AND x.key = 1"));
    if (ok) {
        while (storage::NextRow())
            collations.emplace_back(storage::ColumnText(0), storage::ColumnText(1));
        ok = storage::LastDbErrorCode() == 0;
    }
    storage::FinishQuery();
    for (const AdminColumn* key : keys) {
        QString collate;
        for (const auto& [name, collation] : collations) {
            if (name == key->Name && !collation.isEmpty())
                collate = QStringLiteral(" COLLATE ") + QuoteIdentifier(collation);
        }
        out << collate;
    }
    return ok;
}

} // namespace admin
