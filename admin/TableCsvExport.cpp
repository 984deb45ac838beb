// The table export: every row of a table, in the order it was stored, written as a table file.
// The values are read as SQLite stores them and written byte for byte into the output buffer;
// only a real needs formatting.
#include "admin/TableCsv.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <sqlite3.h>

#include "admin/AdminPageData.h"
#include "admin/RowEditorData.h"
#include "admin/TableCsvFile.h"
#include "admin/TableCsvRecords.h"
#include "storage/Db.h"

namespace admin {

namespace {

// The output is handed to the file in pieces of this size.
constexpr size_t kOutputBytes = 1 << 16;

// Rows in the order they were stored, also where a column is named "rowid"; a table without a
// rowid (WITHOUT ROWID) in the order of its primary key. rowid receives the name that reads a
// row's rowid, empty for a table without one.
QString ExportRowOrder(const QString& table, const std::vector<AdminColumn>& columns, QString& rowid)
{
    rowid = RowidNameOf(table, columns);
    if (!rowid.isEmpty())
        return rowid;
    const std::vector<const AdminColumn*> keys = KeyColumns(columns);
    if (keys.empty())
        return QStringLiteral("rowid");
    QStringList names;
    for (const AdminColumn* key : keys)
        names << QuoteIdentifier(key->Name);
    return names.join(QStringLiteral(", "));
}

// True when the bytes read exactly as that double, its sign included.
bool ReadsBackAs(const char* text, size_t size, double value)
{
    double read = 0;
    const auto parsed = std::from_chars(text, text + size, read);
    return parsed.ec == std::errc() && parsed.ptr == text + size && std::memcmp(&read, &value, sizeof read) == 0;
}

// A finite real as the shortest text that reads back as the same double ("0.1",
// "20.123456789012344"). A whole real keeps the text SQLite gives it ("20.0", "1.0e+21"), as
// files written before hold it, when that text reads back as the same double; else it keeps
// that form with the digits it needs ("1.2345678901234568e+20", where SQLite writes
// 1.23456789012346e+20). sqliteText gives SQLite's text of the value when it is needed.
template <typename SqliteText>
void AppendReal(std::string& out, double value, SqliteText sqliteText)
{
    char buffer[64];
    if (value != std::trunc(value)) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, static_cast<size_t>(result.ptr - buffer));
        // A fraction always shows a point or an exponent.
        return;
    }
    // Below 10^15 SQLite writes a whole real as its digits and ".0"; so does this, without asking.
    if (std::fabs(value) < 1e15 && !(value == 0 && std::signbit(value))) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value));
        out.append(buffer, static_cast<size_t>(result.ptr - buffer));
        out.append(".0");
        return;
    }
    const auto [text, size] = sqliteText();
    if (text != nullptr && ReadsBackAs(text, size, value)) {
        out.append(text, size);
        return;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string scientific(buffer, static_cast<size_t>(result.ptr - buffer));
    if (scientific.find('.') == std::string::npos)
        scientific.insert(scientific.find('e'), ".0");
    out.append(scientific);
}

// What a text needs on its way into the file.
enum class TextCheck { Plain, Quote, Unwritable };

// Bytes of the quoting rule (";", a double quote, a line feed, a carriage return), the NUL a
// file cannot carry, and the start of a character beyond ASCII, whose encoding is checked.
struct ByteClasses {
    unsigned char Of[256] = {};
    constexpr ByteClasses()
    {
        Of[static_cast<unsigned char>(';')] = 1;
        Of[static_cast<unsigned char>('"')] = 1;
        Of[static_cast<unsigned char>('\n')] = 1;
        Of[static_cast<unsigned char>('\r')] = 1;
        Of[0] = 2;
        for (int i = 0x80; i < 0x100; ++i)
            Of[i] = 3;
    }
};
constexpr ByteClasses kByteClasses;

TextCheck CheckText(const unsigned char* text, size_t size)
{
    TextCheck check = TextCheck::Plain;
    const unsigned char* end = text + size;
    for (const unsigned char* p = text; p < end;) {
        switch (kByteClasses.Of[*p]) {
        case 0:
            ++p;
            break;
        case 1:
            check = TextCheck::Quote;
            ++p;
            break;
        case 2:
            return TextCheck::Unwritable;
        default: {
            const size_t length = Utf8CharLength(p, end);
            if (length == 0)
                return TextCheck::Unwritable;
            p += length;
        }
        }
    }
    return check;
}

// Empty, or nothing but spaces, as a blank line of a table file is.
bool IsBlankText(const unsigned char* text, size_t size)
{
    for (size_t k = 0; k < size; ++k) {
        if (text[k] >= 0x80) {
            const QString decoded = QString::fromUtf8(reinterpret_cast<const char*>(text), static_cast<qsizetype>(size));
            return decoded.trimmed().isEmpty();
        }
        if (text[k] != ' ' && text[k] != '\t' && text[k] != '\v' && text[k] != '\f')
            return false;
    }
    return true;
}

void AppendQuoted(std::string& out, const char* text, size_t size)
{
    out.push_back('"');
    const char* end = text + size;
    for (const char* p = text; p < end;) {
        const char* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
        if (quote == nullptr) {
            out.append(p, static_cast<size_t>(end - p));
            break;
        }
        out.append(p, static_cast<size_t>(quote - p) + 1);
        out.push_back('"');
        p = quote + 1;
    }
    out.push_back('"');
}

// The sentence for a value the file cannot carry: what it is, where it is (the row by its rowid,
// or by its place in the table when it has none).
QString UnwritableValueText(const QString& what, const QString& table, const QString& column, bool hasRowid,
                            int64_t row)
{
    // "1re", "2e", "3e"...
    const QString place = QString::number(row) + (row == 1 ? QStringLiteral("re") : QStringLiteral("e"));
    const QString where = hasRowid ? QStringLiteral(" (rowid ") + QString::number(row) + QLatin1Char(')')
                                   : QStringLiteral(" (") + place + QStringLiteral(" ligne de la table)");
    return what + QStringLiteral(" dans la colonne « ") + column + QStringLiteral(" » de la table « ") + table
        + QStringLiteral(" »") + where + QStringLiteral(" : elle ne peut pas être écrite en CSV.");
}

// The rowid of the row at that place in the export's order (0 when it cannot be read). Read
// apart only for a refusal: selecting it with every row would cost a column, and a table at
// SQLite's limit of columns would then not be read at all.
int64_t RowidAt(const QString& table, const QString& rowidName, const QString& rowOrder, int64_t place)
{
    OwnStatement statement;
    if (!statement.Prepare(QStringLiteral("SELECT ") + rowidName + QStringLiteral(" FROM ") + QuoteIdentifier(table)
                           + QStringLiteral(" ORDER BY ") + rowOrder + QStringLiteral(" LIMIT 1 OFFSET ")
                           + QString::number(place)))
        return 0;
    return statement.Step() == SQLITE_ROW ? statement.ColumnInt64(0) : 0;
}

} // namespace

int64_t ExportTableToCsv(const QString& table, const QString& path, QString* problem)
{
    std::vector<AdminColumn> columns;
    if (LoadTableColumns(table, columns) == 0)
        return -1;
    QString rowidName;
    const QString rowOrder = ExportRowOrder(table, columns, rowidName);
    const bool hasRowid = !rowidName.isEmpty();
    const int count = static_cast<int>(columns.size());

    // A line holding nothing but spaces is a blank line, which the import skips: a table of one
    // column writes NULL as the bare word NULL, and quotes a name or a text made of spaces. The
    // header's separators outside quotes tell the import which separator the file uses: a name
    // holding a comma or a tab is quoted, and in a table of one column, whose header holds no
    // separator, so is a text holding one.
    const bool oneColumn = count == 1;
    QStringList header;
    QStringList selected;
    std::vector<ColumnRule> rules;
    for (const AdminColumn& column : columns) {
        const QString& name = column.Name;
        if (name.contains(QLatin1Char(',')) || name.contains(QLatin1Char('\t'))
            || (oneColumn && name.trimmed().isEmpty()))
            header << QLatin1Char('"') + QString(name).replace(QStringLiteral("\""), QStringLiteral("\"\""))
                    + QLatin1Char('"');
        else
            header << QuoteCsvField(name);
        selected << QuoteIdentifier(name);
        rules.push_back(ColumnRuleOf(table, column));
    }
    storage::FinishQuery();
    OwnStatement statement;
    if (!statement.Prepare(QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                           + QuoteIdentifier(table) + QStringLiteral(" ORDER BY ") + rowOrder))
        return -1;
    // The values are read straight from the statement, as SQLite holds them.
    sqlite3_stmt* raw = statement.Handle();

    std::unique_ptr<CsvFile> file = CreateCsvFile(path);
    if (!file)
        return -1;
    WriteCsvLine(*file, header.join(QLatin1Char(';')));

    std::string out;
    out.reserve(kOutputBytes + 4096);
    int64_t rows = 0;
    char digits[32];
    QString refusal;
    int rc = SQLITE_ROW;
    while (refusal.isEmpty() && (rc = statement.Step()) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out.push_back(';');
            const int column = i;
            switch (sqlite3_column_type(raw, column)) {
            case SQLITE_NULL:
                if (oneColumn)
                    out.append("NULL");
                break;
            case SQLITE_INTEGER: {
                const auto result = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(raw, column));
                out.append(digits, static_cast<size_t>(result.ptr - digits));
                break;
            }
            case SQLITE_FLOAT: {
                const double value = sqlite3_column_double(raw, column);
                // "Inf" is no number any import reads back.
                if (std::isinf(value)) {
                    refusal = QStringLiteral("Valeur infinie");
                    break;
                }
                AppendReal(out, value, [raw, column] {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
                    return std::pair<const char*, size_t>(text, static_cast<size_t>(sqlite3_column_bytes(raw, column)));
                });
                break;
            }
            case SQLITE_TEXT: {
                const auto* text = sqlite3_column_text(raw, column);
                const auto size = static_cast<size_t>(sqlite3_column_bytes(raw, column));
                const char* bytes = reinterpret_cast<const char*>(text);
                TextCheck check = CheckText(text, size);
                if (check == TextCheck::Unwritable) {
                    refusal = QStringLiteral("Valeur texte illisible (caractère nul ou UTF-8 invalide)");
                    break;
                }
                // A text goes out bare only when the import reads it back as that text: bare,
                // NULL and an empty field of a column that allows NULL are no value, a number
                // column reads a number (a decimal comma as a point), a column without affinity a
                // bare number. Quoted, it is the text as written.
                if (check == TextCheck::Plain) {
                    const ColumnRule& rule = rules[static_cast<size_t>(i)];
                    if ((size == 0 && rule.NoAffinity)
                        || !BareFieldGivesText(columns[static_cast<size_t>(i)], rule, std::string_view(bytes, size))
                        || (oneColumn
                            && (IsBlankText(text, size) || std::memchr(bytes, ',', size) != nullptr
                                || std::memchr(bytes, '\t', size) != nullptr)))
                        check = TextCheck::Quote;
                }
                if (check == TextCheck::Quote)
                    AppendQuoted(out, bytes, size);
                else
                    out.append(bytes, size);
                break;
            }
            default:
                // A table file holds texts: bytes as a text would be another value.
                refusal = QStringLiteral("Valeur BLOB");
                break;
            }
            if (!refusal.isEmpty()) {
                if (problem != nullptr) {
                    statement.Reset();
                    *problem = UnwritableValueText(refusal, table, columns[static_cast<size_t>(i)].Name, hasRowid,
                                                   hasRowid ? RowidAt(table, rowidName, rowOrder, rows) : rows + 1);
                }
                break;
            }
        }
        out.append("\r\n");
        ++rows;
        if (out.size() >= kOutputBytes) {
            WriteCsvBytes(*file, out.data(), out.size());
            out.clear();
        }
    }
    if (!refusal.isEmpty())
        return -1;   // the file is removed with its handle
    if (rc != SQLITE_DONE)
        return -1;   // recorded by the statement
    statement = OwnStatement();
    WriteCsvBytes(*file, out.data(), out.size());
    if (!CloseCsvFile(*file))
        return -1;
    return rows;
}

} // namespace admin
