#include "admin/TableCsv.h"

#include <vector>
#include <QStringList>

#include "admin/AdminPageData.h"
#include "admin/RowEditorData.h"
#include "admin/TableCsvFile.h"
#include "storage/Db.h"

namespace admin {

namespace {

const QString kSemicolon = QStringLiteral(";");

int CountLines(const QString& text)
{
    return static_cast<int>(text.count(QLatin1Char('\n')));
}

// The position (1-based) where the first non-blank record starts, or 0 when there is none.
// Records are cut without a separator here: a record made only of spaces is blank whatever
// the separator, and one holding a separator character is not.
int64_t FirstNonBlankRecordPos(const QString& text)
{
    csvimport::CsvCursor cursor;
    cursor.Text = text;
    cursor.Pos = 1;
    cursor.Separator.clear();
    csvimport::CsvFields fields;
    int64_t start = cursor.Pos;
    while (csvimport::ReadCsvRecord(cursor, fields)) {
        if (!IsBlankRecord(fields))
            return start;
        start = cursor.Pos;
    }
    return 0;
}

// One value of a record bound to its column at a statement's position (0-based).
struct IncludedValue {
    const AdminColumn* Column = nullptr;
    QString Text;
    bool Quoted = false;   // a quoted field: NULL there is the text, not the absence of a value
};

void BindIncluded(int position, const IncludedValue& value)
{
    if (value.Text.isEmpty() && value.Column->NotNull == 0)
        storage::BindNull(position + 1);
    else
        BindColumnValue(position, value.Text, *value.Column, value.Quoted);
}

// A text that reads NULL is written quoted: bare, the import takes it for no value.
QString ExportField(const QString& text)
{
    if (text == QLatin1String("NULL"))
        return QStringLiteral("\"NULL\"");
    return QuoteCsvField(text);
}

// The statement texts for one set of given columns, built once and shared by every record
// that gives the same columns (in a table file, usually all of them).
struct RecordStatements {
    std::vector<const AdminColumn*> Columns;   // the set, in header order
    QString Insert;
    QString Update;                  // empty when the file gives no column outside the key
    QString Exists;                  // used when it gives the key alone
    std::vector<size_t> UpdateOrder; // values bound to Update: the other columns, then the key
    std::vector<size_t> KeyOrder;    // values bound to Exists
};

bool SameColumns(const RecordStatements& statements, const std::vector<IncludedValue>& values)
{
    if (statements.Columns.size() != values.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (statements.Columns[i] != values[i].Column)
            return false;
    }
    return true;
}

void BuildStatements(const QString& quotedTable, const std::vector<IncludedValue>& values, RecordStatements& out)
{
    out = RecordStatements();
    QStringList names;
    QStringList marks;
    QStringList assignments;
    QStringList where;
    for (size_t i = 0; i < values.size(); ++i) {
        const AdminColumn* column = values[i].Column;
        out.Columns.push_back(column);
        const QString name = QuoteIdentifier(column->Name);
        names << name;
        marks << QStringLiteral("?");
        if (column->Pk > 0) {
            where << name + QStringLiteral(" = ?");
            out.KeyOrder.push_back(i);
        } else {
            assignments << name + QStringLiteral(" = ?");
            out.UpdateOrder.push_back(i);
        }
    }
    out.UpdateOrder.insert(out.UpdateOrder.end(), out.KeyOrder.begin(), out.KeyOrder.end());
    const QString condition = where.join(QStringLiteral(" AND "));
    out.Insert = QStringLiteral("INSERT INTO ") + quotedTable + QStringLiteral(" (") + names.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!assignments.isEmpty())
        out.Update = QStringLiteral("UPDATE ") + quotedTable + QStringLiteral(" SET ")
            + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + condition;
    out.Exists = QStringLiteral("SELECT 1 FROM ") + quotedTable + QStringLiteral(" WHERE ") + condition
        + QStringLiteral(" LIMIT 1");
}

bool RunInsert(const RecordStatements& statements, const std::vector<IncludedValue>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        BindIncluded(static_cast<int>(i), values[i]);
    return storage::ExecSql(statements.Insert) == 1;
}

// The record's row when every key column is given: the other given columns are updated in
// the row of that key, or a new row is inserted when there is none. An upsert would try the
// insert first, and that fails on a NOT NULL column the file does not give before it could
// update anything.
bool RunMerge(const RecordStatements& statements, const std::vector<IncludedValue>& values)
{
    if (statements.Update.isEmpty()) {
        int position = 0;
        for (size_t i : statements.KeyOrder)
            BindIncluded(position++, values[i]);
        if (!storage::StartQuery(statements.Exists)) {
            storage::FinishQuery();
            return false;
        }
        const bool exists = storage::NextRow();
        const bool failed = !exists && !storage::LastDbErrorText().isEmpty();
        storage::FinishQuery();
        if (failed)
            return false;
        if (exists)
            return true;   // the row of that key stays as it is
        return RunInsert(statements, values);
    }
    int position = 0;
    for (size_t i : statements.UpdateOrder)
        BindIncluded(position++, values[i]);
    if (storage::ExecSql(statements.Update) != 1)
        return false;
    if (storage::ChangedRows() > 0)
        return true;
    return RunInsert(statements, values);
}

} // namespace

int64_t ExportTableToCsv(const QString& table, const QString& path, QString* problem)
{
    std::vector<AdminColumn> columns;
    if (LoadTableColumns(table, columns) == 0)
        return -1;
    std::unique_ptr<CsvFile> file = CreateCsvFile(path);
    if (!file)
        return -1;

    QStringList header;
    QStringList selected;
    QStringList infinite;
    for (const AdminColumn& column : columns) {
        const QString quoted = QuoteIdentifier(column.Name);
        header << QuoteCsvField(column.Name);
        selected << QStringLiteral("CAST(") + quoted + QStringLiteral(" AS TEXT)");
        infinite << QStringLiteral("(typeof(") + quoted + QStringLiteral(") = 'real' AND abs(") + quoted
                + QStringLiteral(") = 9e999)");
    }
    WriteCsvLine(*file, header.join(kSemicolon));

    // The last column flags a row holding an infinite real: SQLite writes it "Inf", which no
    // import reads back as a number.
    if (!storage::StartQuery(QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(", ")
                             + infinite.join(QStringLiteral(" OR ")) + QStringLiteral(" FROM ") + QuoteIdentifier(table)
                             + QStringLiteral(" ORDER BY rowid"))) {
        storage::FinishQuery();
        return -1;
    }
    const int count = static_cast<int>(columns.size());
    int64_t rows = 0;
    QString line;
    while (storage::NextRow()) {
        if (storage::ColumnInt(count) != 0) {
            if (problem != nullptr) {
                for (int i = 0; i < count; ++i) {
                    const QString text = storage::ColumnText(i);
                    if (text == u"Inf" || text == u"-Inf") {
                        *problem = QStringLiteral("Valeur infinie dans la colonne « ") + columns[static_cast<size_t>(i)].Name
                            + QStringLiteral(" » (ligne ") + QString::number(rows + 2)
                            + QStringLiteral(" du fichier) : elle ne peut pas être écrite en CSV.");
                        break;
                    }
                }
            }
            storage::FinishQuery();
            return -1;
        }
        line.clear();
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                line.append(QLatin1Char(';'));
            line.append(ExportField(storage::ColumnText(i)));
        }
        WriteCsvLine(*file, line);
        ++rows;
    }
    // NextRow ends on the last row or on an error; only an error leaves an error text.
    const bool readFailed = !storage::LastDbErrorText().isEmpty();
    storage::FinishQuery();
    if (readFailed)
        return -1;
    if (!CloseCsvFile(*file))
        return -1;
    return rows;
}

bool LoadCsvIntoTable(const QString& table, const QString& text, TableImportResult& result, const QString& prefix)
{
    std::vector<AdminColumn> columns;
    if (LoadTableColumns(table, columns) == 0) {
        AddImportError(result, prefix + QStringLiteral("table inconnue."));
        return false;
    }

    const int64_t headerPos = FirstNonBlankRecordPos(text);
    if (headerPos == 0) {
        AddImportError(result, prefix + QStringLiteral("aucune ligne d'en-têtes."));
        return false;
    }
    // The separator comes from the header's own line.
    const qsizetype headerStart = static_cast<qsizetype>(headerPos - 1);
    qsizetype headerEnd = text.indexOf(QLatin1Char('\n'), headerStart);
    if (headerEnd < 0)
        headerEnd = text.size();
    csvimport::CsvCursor cursor;
    cursor.Text = text;
    cursor.Pos = headerPos;
    cursor.Separator = csvimport::DetectSeparator(text.mid(headerStart, headerEnd - headerStart));
    csvimport::CsvFields fields;
    csvimport::ReadCsvRecord(cursor, fields);

    // Each header's column (the first of that name without regard to case), or none.
    const qsizetype headerCount = fields.size();
    std::vector<const AdminColumn*> headerColumns(static_cast<size_t>(headerCount), nullptr);
    QStringList ignored;
    int matched = 0;
    for (qsizetype h = 0; h < headerCount; ++h) {
        const QString wanted = fields.at(h).trimmed().toLower();
        for (const AdminColumn& column : columns) {
            if (column.Name.toLower() == wanted) {
                headerColumns[static_cast<size_t>(h)] = &column;
                break;
            }
        }
        if (headerColumns[static_cast<size_t>(h)] == nullptr) {
            ignored << fields.at(h);
            continue;
        }
        for (qsizetype earlier = 0; earlier < h; ++earlier) {
            if (headerColumns[static_cast<size_t>(earlier)] == headerColumns[static_cast<size_t>(h)]) {
                AddImportError(result, prefix + QStringLiteral("la colonne « ") + headerColumns[static_cast<size_t>(h)]->Name
                                           + QStringLiteral(" » est nommée deux fois dans les en-têtes."));
                return false;
            }
        }
        ++matched;
    }
    if (!ignored.isEmpty()) {
        if (!result.IgnoredColumns.isEmpty())
            result.IgnoredColumns.append(QStringLiteral(", "));
        result.IgnoredColumns.append(ignored.join(QStringLiteral(", ")));
    }
    if (matched == 0) {
        AddImportError(result, prefix
                                   + QStringLiteral("aucune colonne du fichier ne correspond à la table (en-têtes attendus : "
                                                    "les noms de colonnes de la table)."));
        return false;
    }

    int keyCount = 0;
    for (const AdminColumn& column : columns) {
        if (column.Pk > 0)
            ++keyCount;
    }
    const QString quotedTable = QuoteIdentifier(table);
    std::vector<IncludedValue> values;
    values.reserve(static_cast<size_t>(matched));
    RecordStatements statements;
    int64_t n = 1;
    csvimport::CsvQuotedFlags quoted;
    while (csvimport::ReadCsvRecord(cursor, fields, &quoted)) {
        ++n;
        if (IsBlankRecord(fields))
            continue;
        const auto lineLabel = [&prefix, n] {
            return prefix + QStringLiteral("ligne ") + QString::number(n) + QStringLiteral(" : ");
        };
        if (fields.size() != headerCount) {
            ++result.Refused;
            AddImportError(result, lineLabel() + QString::number(fields.size()) + QStringLiteral(" colonne(s) au lieu de ")
                                       + QString::number(headerCount) + QLatin1Char('.'));
            continue;
        }
        values.clear();
        int keysGiven = 0;
        QString refusal;
        for (qsizetype h = 0; h < headerCount; ++h) {
            const AdminColumn* column = headerColumns[static_cast<size_t>(h)];
            if (column == nullptr)
                continue;
            const QString& value = fields.at(h);
            if (value.isEmpty() && (IsIntegerKey(*column) || (column->NotNull != 0 && !IsTextColumn(*column))))
                continue;   // the table supplies its default, or a new id
            const bool valueQuoted = quoted.at(h);
            QString reason;
            if (refusal.isEmpty() && !ColumnValueAccepted(table, value, *column, &reason, valueQuoted))
                refusal = reason.isEmpty() ? column->Name : reason;
            values.push_back(IncludedValue{column, value, valueQuoted});
            if (column->Pk > 0)
                ++keysGiven;
        }
        if (!refusal.isEmpty()) {
            ++result.Refused;
            AddImportError(result, lineLabel() + refusal);
            continue;
        }
        if (values.empty())
            continue;
        if (!SameColumns(statements, values))
            BuildStatements(quotedTable, values, statements);
        const bool ok = (keyCount > 0 && keysGiven == keyCount) ? RunMerge(statements, values)
                                                                : RunInsert(statements, values);
        if (ok) {
            ++result.Imported;
        } else {
            ++result.Refused;
            AddImportError(result, lineLabel() + storage::LastDbErrorText());
        }
    }
    return true;
}

bool ImportCsvFileIntoTable(const QString& table, const QString& path, bool replace, TableImportResult& result)
{
    result = TableImportResult();
    const QString text = csvimport::ReadTextFile(path);
    if (text.isEmpty()) {
        AddImportError(result, QStringLiteral("Fichier vide ou illisible."));
        return false;
    }
    storage::BeginTransaction();
    if (replace && storage::ExecSql(QStringLiteral("DELETE FROM ") + QuoteIdentifier(table)) != 1) {
        AddImportError(result, QStringLiteral("Impossible de vider la table : ") + storage::LastDbErrorText());
        storage::RollbackTransaction();
        return false;
    }
    if (LoadCsvIntoTable(table, text, result, QString()) && result.Refused == 0) {
        if (storage::CommitTransaction())
            return true;
        AddImportError(result, QStringLiteral("Enregistrement impossible : ") + storage::LastDbErrorText());
        result.Imported = 0;
        return false;
    }
    storage::RollbackTransaction();
    result.Imported = 0;
    return false;
}

QString TableImportReport(const TableImportResult& result)
{
    QString text;
    if (result.Refused > 0) {
        text = QStringLiteral("IMPORT ANNULÉ : ") + QString::number(result.Refused)
            + QStringLiteral(" ligne(s) refusée(s), aucune donnée n'a été modifiée.\n\n") + result.Errors;
    } else {
        text = QString::number(result.Imported) + QStringLiteral(" ligne(s) importée(s).");
        if (!result.Errors.isEmpty())
            text += QLatin1Char('\n') + result.Errors;
    }
    if (!result.IgnoredColumns.isEmpty())
        text += QStringLiteral("\nColonnes ignorées (absentes de la table) : ") + result.IgnoredColumns;
    return text;
}

void AddImportError(TableImportResult& result, const QString& line)
{
    if (CountLines(result.Errors) < 10)
        result.Errors += line + QLatin1Char('\n');
}

bool IsBlankRecord(const csvimport::CsvFields& fields)
{
    return fields.size() == 1 && fields.at(0).trimmed().isEmpty();
}

} // namespace admin
