#include "admin/RowEditorData.h"

#include <charconv>
#include <cmath>
#include <string>

#include <QStringList>

#include "admin/AdminPageData.h"
#include "storage/ColumnRanges.h"
#include "storage/Db.h"
#include "storage/Schema.h"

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

// The spaces SQLite's numeric affinity reads around a number.
bool IsAsciiSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

QString AsciiTrimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsAsciiSpace(text.at(begin)))
        ++begin;
    while (end > begin && IsAsciiSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// A real at full precision, or the fallback for one that has no such text.
QString RealText(double value, const QString& fallback)
{
    const QString text = RealValueText(value);
    return text.isEmpty() ? fallback : text;
}

// What a number column would receive from a text: whether SQLite's numeric affinity takes it
// for a number at all (digits, one point, an exponent; no "inf", "nan" or "0x"), the nearest
// double, and whether the number written is exactly an integer, worked out on its decimal
// digits (the nearest double of 3.0000000000000001 is 3, the number is not).
struct NumberReading {
    bool Number = false;        // a finite number
    bool InInt64Range = false;  // its value lies within the 64-bit integers
    bool WholeInt64 = false;    // exactly an integer of 64 bits: Integer
    int64_t Integer = 0;
    double Real = 0;            // the nearest double; a number too small for one reads as zero
};

// Exponents beyond this only say "far too large" or "far too small".
constexpr int64_t kExponentCap = 1000000;

NumberReading ReadNumberText(const QString& text)
{
    NumberReading out;
    const qsizetype size = text.size();
    if (size == 0 || size > 4096)
        return out;
    std::string latin;           // the text for from_chars: no "+"
    std::string digits;          // every digit of the number before its exponent
    int64_t pointAt = -1;        // how many of them stand before the point
    int64_t exponent = 0;
    latin.reserve(static_cast<size_t>(size));
    qsizetype i = 0;
    bool negative = false;
    if (text.at(0) == u'+' || text.at(0) == u'-') {
        negative = text.at(0) == u'-';
        if (negative)
            latin.push_back('-');
        i = 1;
    }
    bool inExponent = false;
    bool exponentNegative = false;
    int64_t exponentDigits = 0;
    for (; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9') {
            if (inExponent) {
                ++exponentDigits;
                if (exponent < kExponentCap)
                    exponent = exponent * 10 + (c - u'0');
            } else {
                digits.push_back(static_cast<char>(c));
            }
        } else if (c == u'.' && pointAt < 0 && !inExponent) {
            pointAt = static_cast<int64_t>(digits.size());
        } else if ((c == u'e' || c == u'E') && !inExponent && !digits.empty()) {
            inExponent = true;
            if (i + 1 < size && (text.at(i + 1) == u'+' || text.at(i + 1) == u'-')) {
                exponentNegative = text.at(i + 1) == u'-';
                latin.push_back('e');
                latin.push_back(static_cast<char>(text.at(++i).unicode()));
                continue;
            }
        } else {
            return out;
        }
        latin.push_back(static_cast<char>(c));
    }
    if (digits.empty() || (inExponent && exponentDigits == 0))
        return out;
    if (pointAt < 0)
        pointAt = static_cast<int64_t>(digits.size());
    if (exponentNegative)
        exponent = -exponent;

    // The digits without the zeros around them, and where the point stands among them.
    size_t first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    size_t last = digits.size();
    while (last > first && digits[last - 1] == '0')
        --last;
    const std::string significant = digits.substr(first, last - first);
    const int64_t point = pointAt - static_cast<int64_t>(first) + exponent;   // digits before the point
    if (significant.empty()) {
        out.WholeInt64 = true;
    } else if (point >= static_cast<int64_t>(significant.size())) {
        // A whole number: 64 bits hold at most 19 digits.
        if (point <= 19) {
            std::string whole = (negative ? "-" : "") + significant;
            whole.append(static_cast<size_t>(point) - significant.size(), '0');
            const auto parsed = std::from_chars(whole.data(), whole.data() + whole.size(), out.Integer);
            out.WholeInt64 = parsed.ec == std::errc() && parsed.ptr == whole.data() + whole.size();
        }
    }

    const char* begin = latin.data();
    const char* end = begin + latin.size();
    const auto parsed = std::from_chars(begin, end, out.Real);
    if (parsed.ptr != end)
        return out;
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too large reads as an infinity: unreadable. Too small reads as zero, as SQLite reads it.
        if (!significant.empty() && point > 0)
            return out;
        out.Real = negative ? -0.0 : 0.0;
    } else if (parsed.ec != std::errc() || !std::isfinite(out.Real)) {
        return out;
    }
    out.Number = true;
    // -2^63 and 2^63 are exact doubles: the 64-bit integers are the values in between.
    out.InInt64Range = out.WholeInt64
        || (out.Real >= -9223372036854775808.0 && out.Real < 9223372036854775808.0);
    return out;
}

// A number for a column of INTEGER or REAL affinity, as what the column will hold: a whole
// number as that integer in an INTEGER column, any other number as its nearest double (read
// here, exactly: SQLite's own reading of a text can miss the nearest double by one unit).
void NumberValue(const QString& number, const ColumnRule& rule, ColumnValue& out)
{
    const NumberReading reading = ReadNumberText(number);
    if (reading.Number && rule.Integer && reading.WholeInt64) {
        out.Kind = ColumnValue::Integer;
        out.IntegerValue = reading.Integer;
    } else if (reading.Number) {
        out.Kind = ColumnValue::Real;
        out.RealValue = reading.Real;
    } else {
        out.Kind = ColumnValue::Text;
        out.TextValue = number;
    }
}

// A bare number in a column without affinity: an integer written without point or exponent
// that fits 64 bits is that integer, any other number its nearest double.
bool BareNumberValue(const QString& text, ColumnValue& out)
{
    const NumberReading reading = ReadNumberText(text);
    if (!reading.Number)
        return false;
    bool written = false;   // a point or an exponent makes it a real, as the export writes reals
    for (const QChar c : text)
        written = written || c == u'.' || c == u'e' || c == u'E';
    if (!written && reading.WholeInt64) {
        out.Kind = ColumnValue::Integer;
        out.IntegerValue = reading.Integer;
    } else {
        out.Kind = ColumnValue::Real;
        out.RealValue = reading.Real;
    }
    return true;
}

QString MissingRowText(int64_t rowid)
{
    return QStringLiteral("La ligne (rowid ") + QString::number(rowid) + QStringLiteral(") n'existe plus.");
}

QString FirstRefusal(const QString& table, const std::vector<const AdminColumn*>& columns)
{
    for (const AdminColumn* column : columns) {
        QString reason;
        if (!ColumnValueAccepted(table, column->Value, *column, &reason))
            return reason;
    }
    return QString();
}

bool ValuesAccepted(const QString& table, const std::vector<const AdminColumn*>& columns)
{
    const QString refusal = FirstRefusal(table, columns);
    if (!refusal.isEmpty())
        AdminLastError = refusal;
    return refusal.isEmpty();
}

} // namespace

QString RealValueText(double value)
{
    if (!std::isfinite(value))
        return QString();
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        return QString();
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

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

bool IsNoAffinityColumn(const AdminColumn& column)
{
    const QString type = column.Type.trimmed().toUpper();
    if (type.isEmpty() || type == u"ANY")
        return true;
    // SQLite's order of affinity rules: INT, then the text words, then BLOB.
    return type.contains(QStringLiteral("BLOB")) && !type.contains(QStringLiteral("INT"))
        && !type.contains(QStringLiteral("CHAR")) && !type.contains(QStringLiteral("TEXT"))
        && !type.contains(QStringLiteral("CLOB"));
}

bool TextReadsAsNumber(const QString& text)
{
    return ReadNumberText(text).Number;
}

bool SqliteReadsAsNumber(const QString& text)
{
    const QString number = AsciiTrimmed(text);
    const qsizetype size = number.size();
    qsizetype i = 0;
    if (i < size && (number.at(i) == u'+' || number.at(i) == u'-'))
        ++i;
    const auto digits = [&number, size, &i] {
        const qsizetype start = i;
        while (i < size && number.at(i) >= u'0' && number.at(i) <= u'9')
            ++i;
        return i - start;
    };
    qsizetype mantissa = digits();
    if (i < size && number.at(i) == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < size && (number.at(i) == u'e' || number.at(i) == u'E')) {
        ++i;
        if (i < size && (number.at(i) == u'+' || number.at(i) == u'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == size;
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
    rule.WholeOnly = rule.Integer && storage::IsIntegerColumn(table, column.Name);
    rule.IntegerKey = IsIntegerKey(column);
    rule.NoAffinity = IsNoAffinityColumn(column);
    const QString type = column.Type.toUpper();
    rule.DecimalComma = rule.Number || (!rule.Text && (type.contains(QStringLiteral("NUMERIC"))
                                                       || type.contains(QStringLiteral("DECIMAL"))));
    storage::Table own;
    rule.ProgramNumber = rule.Number && storage::TableFromName(table, own);
    return rule;
}

void BindColumnValue(int position, const QString& text, const AdminColumn& column, bool quoted)
{
    BindColumnValue(position, text, ColumnRuleOf(QString(), column), quoted);
}

ColumnValue ColumnValueFor(const QString& text, const ColumnRule& rule, bool quoted)
{
    ColumnValue value;
    if (!quoted && text == kNullWord) {
        value.Kind = ColumnValue::Null;
    } else if (!quoted && text.isEmpty() && !rule.Text) {
        value.Kind = ColumnValue::Null;
    } else if (rule.NoAffinity) {
        if (quoted || !BareNumberValue(text, value)) {
            value.Kind = ColumnValue::Text;
            value.TextValue = text;
        }
    } else if (rule.Text) {
        value.Kind = ColumnValue::Text;
        value.TextValue = text;
    } else if (quoted) {
        // What the column's affinity makes of the text: a number read exactly, or the text as
        // written (a decimal comma is no point there).
        if (rule.Number && SqliteReadsAsNumber(text)) {
            NumberValue(AsciiTrimmed(text), rule, value);
        } else {
            value.Kind = ColumnValue::Text;
            value.TextValue = text;
        }
    } else if (rule.Number) {
        NumberValue(NumberText(text), rule, value);
    } else {
        // Dates, JSON...: a comma there is no decimal comma.
        value.Kind = ColumnValue::Text;
        value.TextValue = rule.DecimalComma ? NumberText(text) : text;
    }
    return value;
}

void BindColumnValue(int position, const QString& text, const ColumnRule& rule, bool quoted)
{
    const int mark = position + 1;
    const ColumnValue value = ColumnValueFor(text, rule, quoted);
    switch (value.Kind) {
    case ColumnValue::Null:
        storage::BindNull(mark);
        break;
    case ColumnValue::Integer:
        storage::BindInt64(mark, value.IntegerValue);
        break;
    case ColumnValue::Real:
        storage::BindDouble(mark, value.RealValue);
        break;
    case ColumnValue::Text:
        storage::BindText(mark, value.TextValue);
        break;
    }
}

bool ColumnValueAccepted(const QString& table, const QString& text, const AdminColumn& column, QString* reason,
                         bool quoted)
{
    return ColumnValueAccepted(ColumnRuleOf(table, column), text, column, reason, quoted);
}

bool ColumnValueAccepted(const ColumnRule& rule, const QString& text, const AdminColumn& column, QString* reason,
                         bool quoted)
{
    if (!rule.Number || (!quoted && (text.isEmpty() || text == kNullWord)))
        return true;
    // Quoted, a text that the column's affinity leaves a text is that text: only the program,
    // which reads its own number columns as numbers, refuses it.
    const bool quotedText = quoted && !SqliteReadsAsNumber(text);
    if (quotedText && !rule.ProgramNumber)
        return true;
    const NumberReading reading =
        quotedText ? NumberReading() : ReadNumberText(quoted ? AsciiTrimmed(text) : NumberText(text));
    QString refusal;
    const QString int32Refusal = QStringLiteral(" attend un entier de -2147483648 à 2147483647 : « ");
    const QString int64Refusal = QStringLiteral(" attend un entier de -9223372036854775808 à 9223372036854775807 : « ");
    if (!reading.Number) {
        // Anything else would be stored as text, or as an infinity, in a column the program
        // reads as a number.
        refusal = QStringLiteral(" attend un nombre : « ");
    } else if (rule.Integer) {
        // The program reads its own integer columns whole: a fraction would lose its part
        // after the point, so only a whole number goes in ("3.0" and "3e0" go in as 3).
        if (rule.Int32) {
            if (!reading.WholeInt64 || !storage::FitsInt32(reading.Integer))
                refusal = int32Refusal;
        } else if (rule.WholeOnly) {
            if (!reading.WholeInt64)
                refusal = int64Refusal;
        } else if (!reading.InInt64Range) {
            // SQLite would keep it as an approximate real, never the integer written.
            refusal = int64Refusal;
        }
    }
    if (refusal.isEmpty())
        return true;
    if (reason != nullptr)
        *reason = QStringLiteral("La colonne « ") + column.Name + QStringLiteral(" »") + refusal + text
            + QStringLiteral(" » refusé.");
    return false;
}

QString RefusedValueLine(const QString& table, const std::vector<AdminColumn>& columns)
{
    std::vector<const AdminColumn*> all;
    for (const AdminColumn& column : columns)
        all.push_back(&column);
    return FirstRefusal(table, all);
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
