#include "admin/RowEditorData.h"

#include <charconv>
#include <cmath>
#include <string>

#include <QStringList>

#include "admin/AdminPageData.h"
#include "storage/ColumnRanges.h"
#include "storage/Db.h"

namespace admin {

namespace {

const QString kNullWord = QStringLiteral("NULL");

// The text a number column is given: trimmed, with a decimal comma read as a point.
QString NumberText(const QString& text)
{
    QString out = text.trimmed();
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

// A real at full precision, written the way SQLite writes one ("5.0", "0.30000000000000004").
QString RealText(double value, const QString& fallback)
{
    if (!std::isfinite(value))
        return fallback;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        return fallback;
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// What a number column would receive from a text: whether SQLite's numeric affinity takes it
// for a number at all (digits, one point, an exponent; no "inf", "nan" or "0x"), and whether
// that number is finite and an integer of 32 or 64 bits once converted.
struct NumberReading {
    bool Number = false;     // a finite number
    bool FitsInt64 = false;  // its value lies within the 64-bit integers
    bool FitsInt32 = false;
};

// True when a number written in decimal (already checked) lies far below 1: a result out of
// range then means too small, not too large.
bool IsUnderflow(const std::string& number)
{
    size_t i = number[0] == '-' ? 1 : 0;
    int64_t integerDigits = 0;
    int64_t leadingZeros = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        const char c = number[i];
        if (c == '.') {
            afterPoint = true;
        } else if (!afterPoint) {
            if (seenNonZero || c != '0') {
                seenNonZero = true;
                ++integerDigits;
            }
        } else if (!seenNonZero) {
            if (c == '0')
                ++leadingZeros;
            else
                seenNonZero = true;
        }
    }
    int64_t exponent = 0;
    if (i < number.size()) {
        ++i;
        bool negative = false;
        if (number[i] == '+' || number[i] == '-')
            negative = number[i++] == '-';
        for (; i < number.size(); ++i) {
            if (exponent < 1000000)
                exponent = exponent * 10 + (number[i] - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    const int64_t magnitude = (integerDigits > 0 ? integerDigits : -leadingZeros) + exponent;
    return magnitude <= 0;
}

NumberReading ReadNumberText(const QString& text)
{
    NumberReading out;
    const qsizetype size = text.size();
    if (size == 0 || size > 4096)
        return out;
    std::string latin;
    latin.reserve(static_cast<size_t>(size));
    qsizetype i = 0;
    if (text.at(0) == u'+' || text.at(0) == u'-') {
        if (text.at(0) == u'-')
            latin.push_back('-');   // from_chars takes no "+"
        i = 1;
    }
    int64_t digits = 0;
    bool point = false;
    bool exponent = false;
    int64_t exponentDigits = 0;
    for (; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9') {
            if (exponent)
                ++exponentDigits;
            else
                ++digits;
        } else if (c == u'.' && !point && !exponent) {
            point = true;
        } else if ((c == u'e' || c == u'E') && !exponent && digits > 0) {
            exponent = true;
            if (i + 1 < size && (text.at(i + 1) == u'+' || text.at(i + 1) == u'-')) {
                latin.push_back('e');
                latin.push_back(static_cast<char>(text.at(++i).unicode()));
                continue;
            }
        } else {
            return out;
        }
        latin.push_back(static_cast<char>(c));
    }
    if (digits == 0 || (exponent && exponentDigits == 0))
        return out;
    const char* first = latin.data();
    const char* last = first + latin.size();
    if (!point && !exponent) {
        int64_t whole = 0;
        const auto parsed = std::from_chars(first, last, whole);
        out.Number = true;   // digits alone always make a finite number
        out.FitsInt64 = parsed.ec == std::errc() && parsed.ptr == last;
        out.FitsInt32 = out.FitsInt64 && storage::FitsInt32(whole);
        return out;
    }
    double value = 0;
    const auto parsed = std::from_chars(first, last, value);
    if (parsed.ptr != last)
        return out;
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too large reads as an infinity: unreadable. Too small reads as zero, as SQLite reads it.
        if (!IsUnderflow(latin))
            return out;
        value = 0;
    } else if (parsed.ec != std::errc() || !std::isfinite(value)) {
        return out;
    }
    out.Number = true;
    // -2^63 and 2^63 are exact doubles: the 64-bit integers are the values in between.
    out.FitsInt64 = value >= -9223372036854775808.0 && value < 9223372036854775808.0;
    out.FitsInt32 = value >= -2147483648.0 && value <= 2147483647.0;
    return out;
}

QString MissingRowText(int64_t rowid)
{
    return QStringLiteral("La ligne (rowid ") + QString::number(rowid) + QStringLiteral(") n'existe plus.");
}

bool ValuesAccepted(const QString& table, const std::vector<const AdminColumn*>& columns)
{
    for (const AdminColumn* column : columns) {
        QString reason;
        if (!ColumnValueAccepted(table, column->Value, *column, &reason)) {
            AdminLastError = reason;
            return false;
        }
    }
    return true;
}

} // namespace

bool IsIntegerKey(const AdminColumn& column)
{
    return column.Pk != 0 && column.Type.toUpper().contains(QStringLiteral("INT"));
}

bool IsTextColumn(const AdminColumn& column)
{
    const QString type = column.Type.toUpper();
    return type.isEmpty() || type.contains(QStringLiteral("CHAR")) || type.contains(QStringLiteral("TEXT"))
        || type.contains(QStringLiteral("CLOB"));
}

bool IsNumberColumn(const AdminColumn& column)
{
    // SQLite's order of affinity rules: INT first, then the text words, then BLOB, then REAL.
    const QString type = column.Type.toUpper();
    if (type.contains(QStringLiteral("INT")))
        return true;
    if (IsTextColumn(column) || type.contains(QStringLiteral("BLOB")))
        return false;
    return type.contains(QStringLiteral("REAL")) || type.contains(QStringLiteral("FLOA"))
        || type.contains(QStringLiteral("DOUB"));
}

ColumnRule ColumnRuleOf(const QString& table, const AdminColumn& column)
{
    ColumnRule rule;
    rule.Text = IsTextColumn(column);
    rule.Number = IsNumberColumn(column);
    rule.Integer = column.Type.contains(QStringLiteral("INT"), Qt::CaseInsensitive);
    rule.Int32 = rule.Integer && storage::IsInt32Column(table, column.Name);
    rule.IntegerKey = IsIntegerKey(column);
    return rule;
}

void BindColumnValue(int position, const QString& text, const AdminColumn& column, bool quoted)
{
    BindColumnValue(position, text, ColumnRuleOf(QString(), column), quoted);
}

void BindColumnValue(int position, const QString& text, const ColumnRule& rule, bool quoted)
{
    const int mark = position + 1;
    if (!quoted && text == kNullWord)
        storage::BindNull(mark);
    else if (text.isEmpty() && !rule.Text)
        storage::BindNull(mark);
    else if (rule.Text)
        storage::BindText(mark, text);
    else
        storage::BindText(mark, NumberText(text));
}

bool ColumnValueAccepted(const QString& table, const QString& text, const AdminColumn& column, QString* reason,
                         bool quoted)
{
    return ColumnValueAccepted(ColumnRuleOf(table, column), text, column, reason, quoted);
}

bool ColumnValueAccepted(const ColumnRule& rule, const QString& text, const AdminColumn& column, QString* reason,
                         bool quoted)
{
    if (!rule.Number || text.isEmpty() || (!quoted && text == kNullWord))
        return true;
    const NumberReading reading = ReadNumberText(NumberText(text));
    QString refusal;
    if (!reading.Number) {
        // Anything else would be stored as text, or as an infinity, in a column the program
        // reads as a number.
        refusal = QStringLiteral(" attend un nombre : « ");
    } else if (rule.Integer) {
        if (rule.Int32) {
            if (!reading.FitsInt32)
                refusal = QStringLiteral(" attend un entier de -2147483648 à 2147483647 : « ");
        } else if (!reading.FitsInt64) {
            // SQLite would keep it as an approximate real, never the integer written.
            refusal = QStringLiteral(" attend un entier de -9223372036854775808 à 9223372036854775807 : « ");
        }
    }
    if (refusal.isEmpty())
        return true;
    if (reason != nullptr)
        *reason = QStringLiteral("La colonne « ") + column.Name + QStringLiteral(" »") + refusal + text
            + QStringLiteral(" » refusé.");
    return false;
}

void ClearColumnValues(std::vector<AdminColumn>& columns)
{
    for (AdminColumn& column : columns)
        column.Value.clear();
}

// The name that addresses the table's rows (a column may be named rowid); false, with the
// reason in AdminLastError, for a table whose rows have no usable rowid.
bool RowAddress(const QString& table, QString& name)
{
    name = RowidNameOf(table);
    if (name.isEmpty())
        AdminLastError = QStringLiteral("La table n'a pas de rowid utilisable : ses lignes ne peuvent pas être désignées.");
    return !name.isEmpty();
}

bool ReadRowValues(const QString& table, int64_t rowid, std::vector<AdminColumn>& columns)
{
    columns = AdminColumns;
    ClearColumnValues(columns);
    if (columns.empty())
        return true;
    QStringList cells;
    for (const AdminColumn& column : columns) {
        const QString quoted = QuoteIdentifier(column.Name);
        cells << QStringLiteral("typeof(") + quoted + QLatin1Char(')') << quoted;
    }
    QString address;
    if (!RowAddress(table, address))
        return false;
    storage::BindInt64(1, rowid);
    if (!storage::StartQuery(QStringLiteral("SELECT ") + cells.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                             + QuoteIdentifier(table) + QStringLiteral(" WHERE ") + address
                             + QStringLiteral(" = ?"))) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    if (!storage::NextRow()) {
        const QString error = storage::LastDbErrorText();
        AdminLastError = error.isEmpty() ? MissingRowText(rowid) : error;
        return false;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        const int typeColumn = static_cast<int>(2 * i);
        const QString type = storage::ColumnText(typeColumn);
        const QString text = storage::ColumnText(typeColumn + 1);
        if (type == QLatin1String("null"))
            columns[i].Value = kNullWord;
        else if (type == QLatin1String("real"))
            columns[i].Value = RealText(storage::ColumnDouble(typeColumn + 1), text);
        else
            columns[i].Value = text;
    }
    storage::FinishQuery();
    return true;
}

namespace {

// Begins the action's transaction, finds the name that addresses the rows (once the write lock
// is held, so that the table's columns can be read), and checks that the rows hold what the
// page showed. False (nothing begun, or rolled back) when they do not, with shown->Changed
// set, or when they cannot be read, have no rowid or the transaction cannot begin, with the
// reason in AdminLastError.
bool BeginOnShownRows(const QString& table, const std::vector<int64_t>& rowids, ShownRows* shown, QString& address)
{
    if (!storage::BeginTransaction()) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    if (!RowAddress(table, address)) {
        storage::RollbackTransaction();
        return false;
    }
    if (shown == nullptr)
        return true;
    const int same = RowsHoldWhatWasShown(table, AdminColumns, address, rowids, shown->Stamps);
    if (same == 1)
        return true;
    shown->Changed = same == 0;
    storage::RollbackTransaction();
    return false;
}

// Ends the action's transaction: COMMIT after a success, ROLLBACK otherwise. The result of
// the action.
bool EndAction(bool ok)
{
    if (!ok) {
        AdminLastError = storage::LastDbErrorText();
        storage::RollbackTransaction();
        return false;
    }
    if (!storage::CommitTransaction()) {
        AdminLastError = storage::LastDbErrorText();
        return false;
    }
    return true;
}

} // namespace

bool InsertRowFromValues(const QString& table, const std::vector<AdminColumn>& columns, RowCopySource* source)
{
    std::vector<const AdminColumn*> given;
    std::vector<const AdminColumn*> kept;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (source != nullptr && i < source->Kept.size() && source->Kept[i])
            kept.push_back(&columns[i]);
        else if (!columns[i].Value.isEmpty())
            given.push_back(&columns[i]);
    }
    if (!ValuesAccepted(table, given))
        return false;
    QString address;
    if (source != nullptr && !BeginOnShownRows(table, {source->Rowid}, &source->Shown, address))
        return false;
    const QString quotedTable = QuoteIdentifier(table);
    QString sql;
    if (given.empty() && kept.empty()) {
        sql = QStringLiteral("INSERT INTO ") + quotedTable + QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names;
        QStringList values;
        for (const AdminColumn* column : given) {
            names << QuoteIdentifier(column->Name);
            values << QStringLiteral("?");
        }
        for (const AdminColumn* column : kept) {
            names << QuoteIdentifier(column->Name);
            values << QuoteIdentifier(column->Name);
        }
        sql = QStringLiteral("INSERT INTO ") + quotedTable + QStringLiteral(" (") + names.join(QStringLiteral(", "));
        if (source == nullptr)
            sql += QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        else   // the kept values come straight from the stored row: nothing converts them
            sql += QStringLiteral(") SELECT ") + values.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                + quotedTable + QStringLiteral(" WHERE ") + address + QStringLiteral(" = ?");
    }
    for (size_t i = 0; i < given.size(); ++i)
        BindColumnValue(static_cast<int>(i), given[i]->Value, *given[i]);
    if (source != nullptr && !(given.empty() && kept.empty()))
        storage::BindInt64(static_cast<int>(given.size()) + 1, source->Rowid);
    const bool inserted = storage::ExecSql(sql) == 1;
    if (source != nullptr)
        return EndAction(inserted);
    if (!inserted)
        AdminLastError = storage::LastDbErrorText();
    return inserted;
}

bool UpdateRowByRowid(const QString& table, int64_t rowid, const std::vector<AdminColumn>& columns, ShownRows* shown)
{
    std::vector<const AdminColumn*> written;
    for (const AdminColumn& column : columns)
        if (!IsIntegerKey(column))
            written.push_back(&column);
    if (written.empty())
        return true;
    if (!ValuesAccepted(table, written))
        return false;
    QString address;
    if (!BeginOnShownRows(table, {rowid}, shown, address))
        return false;
    QStringList assignments;
    for (size_t i = 0; i < written.size(); ++i) {
        assignments << QuoteIdentifier(written[i]->Name) + QStringLiteral(" = ?");
        BindColumnValue(static_cast<int>(i), written[i]->Value, *written[i]);
    }
    storage::BindInt64(static_cast<int>(written.size()) + 1, rowid);
    if (storage::ExecSql(QStringLiteral("UPDATE ") + QuoteIdentifier(table) + QStringLiteral(" SET ")
                         + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + address
                         + QStringLiteral(" = ?"))
        != 1)
        return EndAction(false);
    // A row deleted meanwhile (by the other program) was not modified.
    if (storage::ChangedRows() == 0) {
        storage::RollbackTransaction();
        AdminLastError = MissingRowText(rowid);
        return false;
    }
    return EndAction(true);
}

int DeleteRowsByRowid(const QString& table, const std::vector<int64_t>& rowids, ShownRows* shown)
{
    QString address;
    if (!BeginOnShownRows(table, rowids, shown, address))
        return -1;
    const QString sql = QStringLiteral("DELETE FROM ") + QuoteIdentifier(table) + QStringLiteral(" WHERE ") + address
        + QStringLiteral(" = ?");
    int deleted = 0;
    for (int64_t rowid : rowids) {
        storage::BindInt64(1, rowid);
        if (storage::ExecSql(sql) != 1) {
            EndAction(false);
            return -1;
        }
        deleted += storage::ChangedRows();
    }
    return EndAction(true) ? deleted : -1;
}

} // namespace admin
