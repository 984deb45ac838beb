#include "admin/ResourceExport.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>
#include <QHash>
#include <QSet>
#include <QStringList>

#include "admin/RowEditorData.h"
#include "admin/TableFoldersSubfolder.h"
#include "admin/TableCsvFile.h"
#include "csvimport/Csv.h"
#include "csvimport/ResourceImport.h"
#include "storage/Backups.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "storage/Paths.h"
#include "storage/Steps.h"
#include "timer/Format.h"
#include "tools/Calculations.h"

namespace admin {

namespace {

// Each numeric field is followed by its type (typeof), so that a value the file cannot carry
// is caught before it would be written as another.
const QString kTimesQuery = QStringLiteral(
    "SELECT d.name, f.name, t.dilution, t.iso, t.temperature_c, t.duration_sec, "
    "typeof(t.temperature_c), typeof(t.duration_sec) FROM dev_times t "
    "JOIN developers d ON d.id = t.developer_id JOIN films f ON f.id = t.film_id "
    "ORDER BY d.name COLLATE NOCASE, f.name COLLATE NOCASE, t.dilution, t.temperature_c");
const QString kDevelopersQuery = QStringLiteral(
    "SELECT d.name, f.name, t.iso, t.dilution, t.duration_sec, t.temperature_c, "
    "typeof(t.duration_sec), typeof(t.temperature_c) FROM dev_times t "
    "JOIN developers d ON d.id = t.developer_id JOIN films f ON f.id = t.film_id "
    "ORDER BY d.name COLLATE NOCASE, f.name COLLATE NOCASE, t.dilution, t.temperature_c");
const QString kCoefficientsQuery = QStringLiteral(
    "SELECT name, temp_coeff_pct, rotary_reduction, push_factor, pull_factor, dilution_exponent, auto_corr, "
    "typeof(temp_coeff_pct), typeof(rotary_reduction), typeof(push_factor), typeof(pull_factor), "
    "typeof(dilution_exponent), typeof(auto_corr) FROM developers ORDER BY name COLLATE NOCASE");
// The stored step values of one suite, in the order its steps are loaded.
const QString kSuiteStepValuesQuery = QStringLiteral(
    "SELECT duration_sec, agit_mode, agit_init_sec, agit_every_sec, agit_dur_sec, agit_mid_sec, "
    "typeof(duration_sec), typeof(agit_mode), typeof(agit_init_sec), typeof(agit_every_sec), typeof(agit_dur_sec), "
    "typeof(agit_mid_sec) FROM sequence_steps WHERE sequence_id = ? ORDER BY position, id");

const QString kSemicolon = QStringLiteral(";");

// A load of the storage layer leaves an error text exactly when its query failed.
bool LastQueryFailed()
{
    return !storage::LastDbErrorText().isEmpty();
}

// A stored value the format cannot carry: the file's column and the value as stored.
struct Unwritable {
    QString Column;
    QString Value;
    // Why, when the format could write the value but its import would refuse it.
    QString Reason;
};

// The value of a query column as stored, for the user: a real at full precision.
QString StoredValueText(int column, const QString& type)
{
    if (type == u"null")
        return QStringLiteral("NULL");
    if (type == u"real") {
        const QString text = RealValueText(storage::ColumnDouble(column));
        if (!text.isEmpty())
            return text;
    }
    return storage::ColumnText(column);
}

bool Refuse(Unwritable& out, const QString& fileColumn, int column, const QString& type)
{
    out.Column = fileColumn;
    out.Value = StoredValueText(column, type);
    out.Reason.clear();
    return false;
}

// A whole number stored as an integer (a real would be cut to its whole part), within what the
// program reads (32 bits) and, for a duration, from 1 s (what the importers read back).
bool WholeValueWritable(Unwritable& out, const QString& fileColumn, int column, int typeColumn, int64_t lowest)
{
    const QString type = storage::ColumnText(typeColumn);
    const int64_t value = storage::ColumnInt64(column);
    if (type != u"integer" || value < lowest || !storage::FitsInt32(value))
        return Refuse(out, fileColumn, column, type);
    return true;
}

// A finite number, from lowest up: the file holds it exactly (see timer::ExactDecimalText).
bool DecimalValueWritable(Unwritable& out, const QString& fileColumn, int column, int typeColumn, double lowest)
{
    const QString type = storage::ColumnText(typeColumn);
    const double value = storage::ColumnDouble(column);
    if ((type != u"integer" && type != u"real") || !std::isfinite(value) || value < lowest)
        return Refuse(out, fileColumn, column, type);
    return true;
}

// A name or label the importer reads: it leaves out a line where it is blank.
bool NameWritable(Unwritable& out, const QString& fileColumn, const QString& value, const QString& reason)
{
    if (!value.trimmed().isEmpty())
        return true;
    out.Column = fileColumn;
    out.Value = value;
    out.Reason = reason;
    return false;
}

// A development time the resource formats carry as it is: a film (the second column of both
// queries) that is not blank, a whole duration the times importer reads back (1 s up to the
// 32-bit limit) and a finite temperature it accepts (from -100 °C).
bool TimeValuesWritable(Unwritable& out, int durationColumn, int durationType, int temperatureColumn,
                        int temperatureType)
{
    return NameWritable(out, QStringLiteral("Film"), storage::ColumnText(1),
                        QStringLiteral("l'import laisse de côté une ligne sans film ; ce temps ne serait pas réimporté."))
        && WholeValueWritable(out, QStringLiteral("Temps"), durationColumn, durationType, 1)
        && DecimalValueWritable(out, QStringLiteral("Température"), temperatureColumn, temperatureType, -100);
}

// A film, dilution or ISO that the times importer reads back as it is. It reads its files line
// by line, so a line break would cut the line in two, and it trims each field (a no-break space
// read as a space): such a text would come back as another, its time under another key.
bool TimeTextWritable(Unwritable& out, const QString& fileColumn, int column)
{
    const QString text = storage::ColumnText(column);
    if (text.isEmpty())
        return true;
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        csvimport::CsvFields fields;
        csvimport::SplitCsvLine(QuoteCsvField(text), QStringLiteral(";"), fields);
        if (fields.size() == 1 && fields.at(0) == text)
            return true;
    }
    out.Column = fileColumn;
    out.Value = text;
    out.Reason = QStringLiteral("l'import des temps la lirait autrement (saut de ligne, espace au début ou à la "
                                "fin) ; ce temps ne reviendrait pas sous ce nom.");
    return false;
}

// The three texts of a development time's key that the file carries, from the query's columns.
bool TimeTextsWritable(Unwritable& out, int dilutionColumn, int isoColumn)
{
    return TimeTextWritable(out, QStringLiteral("Film"), 1) && TimeTextWritable(out, QStringLiteral("Dilution"), dilutionColumn)
        && TimeTextWritable(out, QStringLiteral("ISO"), isoColumn);
}

// A text the resource importers read back as this very text: they trim every field, a no-break
// space counting as a space, and the times importer reads its files line by line. A name must
// also not be blank: a blank developer is read as the file's, a blank film as no line.
bool FieldReadsBack(const QString& text, bool name, bool oneLine)
{
    QString seen = text;
    seen.replace(QChar(0x00A0), QLatin1Char(' '));
    if (seen.trimmed() != seen || (name && seen.isEmpty()))
        return false;
    return !oneLine || (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')));
}

// The text fields of a row: each must read back as itself (fields: file column, query column,
// whether it is a name).
struct TextField {
    const char* Column;
    int QueryColumn;
    bool Name;
};
template <size_t N>
bool TextFieldsWritable(Unwritable& out, const TextField (&fields)[N], bool oneLine)
{
    for (const TextField& field : fields) {
        if (!FieldReadsBack(storage::ColumnText(field.QueryColumn), field.Name, oneLine))
            return Refuse(out, QString::fromUtf8(field.Column), field.QueryColumn, QStringLiteral("text"));
    }
    return true;
}

// A suite name and a step label the suites importer reads back as they are: it leaves out a
// line where either is blank, and trims both.
bool SuiteTextsWritable(Unwritable& out, const QString& suite, const QString& label)
{
    if (!NameWritable(out, QStringLiteral("Suite"), suite,
                      QStringLiteral("l'import laisse de côté une étape sans nom de suite ; cette suite ne serait pas "
                                     "réimportée."))
        || !NameWritable(out, QStringLiteral("Étape"), label,
                         QStringLiteral("l'import laisse de côté une étape sans nom ; elle ne serait pas réimportée.")))
        return false;
    for (const auto& [column, text] : {std::pair{"Suite", &suite}, std::pair{"Étape", &label}}) {
        if (!FieldReadsBack(*text, true, false)) {
            out = Unwritable{QString::fromUtf8(column), *text, QString()};
            return false;
        }
    }
    return true;
}

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The sentence of a failure caused by a stored value, naming the file, its line and the value.
QString UnwritableText(const QString& path, int64_t line, const Unwritable& value)
{
    return FileNameOf(path) + QStringLiteral(" : Valeur « ") + value.Value + QStringLiteral(" » dans la colonne « ")
        + value.Column + QStringLiteral(" » (ligne ") + QString::number(line)
        + QStringLiteral(" du fichier) : ")
        + (value.Reason.isEmpty() ? QStringLiteral("ce format ne peut pas l'écrire telle quelle.") : value.Reason);
}

void SetProblem(QString* problem, const QString& text)
{
    if (problem != nullptr)
        *problem = text;
}

// Runs the query and writes one line per row with lineOfRow, which returns false for a row
// the format cannot carry; -1 on any failure (no file is left then).
template <typename LineOfRow>
int64_t WriteQueryFile(const QString& path, const QString& header, const QString& query, QString* problem,
                       LineOfRow lineOfRow)
{
    std::unique_ptr<CsvFile> file = CreateCsvFile(path);
    if (!file)
        return -1;
    WriteCsvLine(*file, header);
    if (!storage::StartQuery(query)) {
        storage::FinishQuery();
        return -1;
    }
    int64_t lines = 0;
    QString line;
    Unwritable unwritable;
    while (storage::NextRow()) {
        if (!lineOfRow(line, unwritable)) {
            storage::FinishQuery();
            SetProblem(problem, UnwritableText(path, lines + 2, unwritable));
            return -1;
        }
        WriteCsvLine(*file, line);
        ++lines;
    }
    const bool failed = LastQueryFailed();
    storage::FinishQuery();
    if (failed || !CloseCsvFile(*file))
        return -1;
    return lines;
}

const QString kTimedDevelopersQuery = QStringLiteral(
    "SELECT d.name FROM developers d WHERE EXISTS (SELECT 1 FROM dev_times t JOIN films f ON f.id = t.film_id "
    "WHERE t.developer_id = d.id) ORDER BY d.name COLLATE NOCASE");

// The file name of each developer that has times. Two developers whose names give one file name
// each get a file of their own; a developer whose name is a file name as it is keeps it, so that
// its times come back under its own name.
bool AssignDeveloperFileNames(QHash<QString, QString>& fileNames, QSet<QString>& taken)
{
    fileNames.clear();
    taken.clear();
    QStringList developers;
    if (!storage::StartQuery(kTimedDevelopersQuery)) {
        storage::FinishQuery();
        return false;
    }
    while (storage::NextRow())
        developers << storage::ColumnText(0);
    const bool failed = LastQueryFailed();
    storage::FinishQuery();
    if (failed)
        return false;
    QStringList stems;
    for (const QString& developer : std::as_const(developers))
        stems << storage::SafeFileName(developer);
    const QStringList names = DistinctFileNames(taken, developers, stems, QStringLiteral(".csv"));
    for (qsizetype i = 0; i < developers.size(); ++i)
        fileNames.insert(developers.at(i), names.at(i));
    return true;
}

} // namespace

QString ExactTemperatureText(double value)
{
    return timer::ExactDecimalText(value, timer::FormatTemperature(value));
}

QString ExactCoefficientText(double value)
{
    return timer::ExactDecimalText(value, FormatTwoDecimals(value));
}

QString FormatMinSec(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    return timer::TwoDigits(seconds / 60) + QLatin1Char(':') + timer::TwoDigits(seconds % 60);
}

QString FormatMinSecWithUnit(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    return QString::number(seconds / 60) + QLatin1Char(':') + timer::TwoDigits(seconds % 60) + QStringLiteral(" min");
}

QString FormatTwoDecimals(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    // std::to_chars rounds the exact binary value, ties to even, and never uses the locale.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return QStringLiteral("0.00");
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return text;
}

QString AgitationModeWord(const storage::AgitationPlan& plan)
{
    switch (plan.Mode) {
    case 1:
        return QStringLiteral("Continue");
    case 2:
        return QStringLiteral("Programmée");
    default:
        return QStringLiteral("Aucune");
    }
}

QString PositiveIntOrEmpty(int64_t value)
{
    return value > 0 ? QString::number(value) : QString();
}

int64_t WriteDevTimesPerDeveloper(const QString& folder, QString* problem, std::vector<RenamedDeveloper>* renamed)
{
    if (renamed != nullptr)
        renamed->clear();
    QHash<QString, QString> fileNames;
    QSet<QString> takenNames;
    if (!AssignDeveloperFileNames(fileNames, takenNames))
        return -1;
    if (!storage::StartQuery(kTimesQuery)) {
        storage::FinishQuery();
        return -1;
    }
    int64_t files = 0;
    std::unique_ptr<CsvFile> file;
    QString openDeveloper;
    QString openPath;
    bool openNamed = false;   // the open file carries its developer's name
    bool anyDeveloper = false;
    int64_t linesInFile = 0;
    QStringList written;
    const auto fail = [&written, renamed] {
        storage::FinishQuery();
        RemoveWrittenFiles(written);
        if (renamed != nullptr)
            renamed->clear();
        return int64_t{-1};
    };
    Unwritable unwritable;
    while (storage::NextRow()) {
        const QString developer = storage::ColumnText(0);
        const bool newFile = !anyDeveloper || developer != openDeveloper;
        if (newFile) {
            QString name = fileNames.value(developer);
            if (name.isEmpty())   // added by another program since the names were given
                name = DistinctFileName(takenNames, storage::SafeFileName(developer), QStringLiteral(".csv"));
            openPath = storage::JoinPath(folder, name);
            openNamed = name.chopped(4) != developer;
            if (renamed != nullptr && openNamed)
                renamed->push_back(RenamedDeveloper{developer, name});
            openDeveloper = developer;
            anyDeveloper = true;
        }
        // A file not named as its developer carries the name, which must then read back.
        static const TextField kName[] = {{"Révélateur", 0, true}};
        if (!TimeValuesWritable(unwritable, 5, 7, 4, 6) || (openNamed && !TextFieldsWritable(unwritable, kName, true))
            || !TimeTextsWritable(unwritable, 2, 3)) {
            SetProblem(problem, UnwritableText(openPath, newFile ? 2 : linesInFile + 2, unwritable));
            return fail();
        }
        if (newFile) {
            if (file) {
                if (!CloseCsvFile(*file))
                    return fail();
                written << file->Path;
            }
            file = CreateCsvFile(openPath);
            if (!file)
                return fail();
            linesInFile = 0;
            ++files;
            WriteCsvLine(*file, openNamed ? QStringLiteral("Révélateur;Film;Dilution;ISO;Temps;Température")
                                          : QStringLiteral("Film;Dilution;ISO;Temps;Température"));
        }
        QStringList fields;
        if (openNamed)
            fields << QuoteCsvField(developer);
        fields << QStringList{
            QuoteCsvField(storage::ColumnText(1)),
            QuoteCsvField(storage::ColumnText(2)),
            QuoteCsvField(storage::ColumnText(3)),
            FormatMinSecWithUnit(storage::ColumnInt64(5)),
            ExactTemperatureText(storage::ColumnDouble(4)) + QStringLiteral(" °C"),
        };
        WriteCsvLine(*file, fields.join(kSemicolon));
        ++linesInFile;
    }
    if (LastQueryFailed() || (file && !CloseCsvFile(*file)))
        return fail();
    storage::FinishQuery();
    return files;
}

int64_t WriteDevelopersCsv(const QString& path, QString* problem)
{
    return WriteQueryFile(path, QStringLiteral("Révélateur;Film;ISO;Dilution;Temps;Température"), kDevelopersQuery,
                          problem, [](QString& line, Unwritable& unwritable) {
        static const TextField kName[] = {{"Révélateur", 0, true}};
        if (!TimeValuesWritable(unwritable, 4, 6, 5, 7) || !TextFieldsWritable(unwritable, kName, true)
            || !TimeTextsWritable(unwritable, 3, 2))
            return false;
        const QStringList fields{
            QuoteCsvField(storage::ColumnText(0)),
            QuoteCsvField(storage::ColumnText(1)),
            QuoteCsvField(storage::ColumnText(2)),
            QuoteCsvField(storage::ColumnText(3)),
            FormatMinSec(storage::ColumnInt64(4)),
            ExactTemperatureText(storage::ColumnDouble(5)) + QStringLiteral("°"),
        };
        line = fields.join(kSemicolon);
        return true;
    });
}

int64_t WriteCoefficientsCsv(const QString& path, QString* problem)
{
    static const char* const kColumns[] = {"Temp_pct_par_C", "Rotatif", "Push_par_stop", "Pull_par_stop",
                                           "Exposant_dilution"};
    return WriteQueryFile(
        path, QStringLiteral("Révélateur;Temp_pct_par_C;Rotatif;Push_par_stop;Pull_par_stop;Exposant_dilution;Corrections_auto"),
        kCoefficientsQuery, problem, [](QString& line, Unwritable& unwritable) {
            // A coefficient that is not a finite number, or a flag that is not a whole number of
            // 32 bits, would be written as another value.
            static const TextField kName[] = {{"Révélateur", 0, true}};
            if (!TextFieldsWritable(unwritable, kName, false))
                return false;
            QStringList fields{QuoteCsvField(storage::ColumnText(0))};
            for (int column = 1; column <= 5; ++column) {
                const QString fileColumn = QLatin1String(kColumns[column - 1]);
                if (!DecimalValueWritable(unwritable, fileColumn, column, column + 6,
                                          -std::numeric_limits<double>::max()))
                    return false;
                // A coefficient outside the import's range would be written, then its whole line
                // left out when read back: that developer's coefficients would not come back.
                const storage::Coefficient coefficient = storage::kCoefficients[column - 1];
                if (!storage::IsInRange(coefficient, storage::ColumnDouble(column))) {
                    Refuse(unwritable, fileColumn, column, storage::ColumnText(column + 6));
                    const storage::CoefficientRange range = storage::RangeOf(coefficient);
                    unwritable.Reason = QStringLiteral("le coefficient du révélateur « ") + storage::ColumnText(0)
                        + QStringLiteral(" » est hors des limites que l'import accepte (de ")
                        + tools::FormatTrimmedNumber(range.Low, 2) + QStringLiteral(" à ")
                        + tools::FormatTrimmedNumber(range.High, 2)
                        + QStringLiteral(") ; il ne serait pas réimporté.");
                    return false;
                }
                fields << ExactCoefficientText(storage::ColumnDouble(column));
            }
            if (!WholeValueWritable(unwritable, QStringLiteral("Corrections_auto"), 6, 12,
                                    std::numeric_limits<int32_t>::min()))
                return false;
            fields << QString::number(storage::ColumnInt64(6));
            line = fields.join(kSemicolon);
            return true;
        });
}

namespace {

// Checks the stored values of one suite's steps, in the order they are loaded, before any line
// of the suite is written. firstLine: the file's line of its first step. False when the steps
// cannot be read (count: -1) or one holds a value the file cannot carry (problem set).
bool SuiteStepsWritable(const QString& path, int64_t suiteId, int64_t firstLine, int64_t& count, QString* problem)
{
    static const char* const kAgitationColumns[] = {"Début", "Toutes", "Pendant", "Milieu"};
    count = 0;
    storage::BindInt64(1, suiteId);
    if (!storage::StartQuery(kSuiteStepValuesQuery)) {
        storage::FinishQuery();
        count = -1;
        return false;
    }
    Unwritable unwritable;
    bool writable = true;
    while (writable && storage::NextRow()) {
        writable = WholeValueWritable(unwritable, QStringLiteral("Durée"), 0, 6, 1)
            && WholeValueWritable(unwritable, QStringLiteral("Agitation"), 1, 7, std::numeric_limits<int32_t>::min());
        // The four numbers are written for a scheduled agitation only.
        for (int i = 0; writable && storage::ColumnInt64(1) == 2 && i < 4; ++i)
            writable = WholeValueWritable(unwritable, QString::fromUtf8(kAgitationColumns[i]), 2 + i, 8 + i,
                                          std::numeric_limits<int32_t>::min());
        if (!writable)
            SetProblem(problem, UnwritableText(path, firstLine + count, unwritable));
        ++count;
    }
    if (writable && LastQueryFailed())
        count = -1;
    storage::FinishQuery();
    return writable && count >= 0;
}

} // namespace

int64_t WriteSuitesCsv(const QString& path, QString* problem)
{
    std::unique_ptr<CsvFile> file = CreateCsvFile(path);
    if (!file)
        return -1;
    WriteCsvLine(*file, QStringLiteral("Suite;Ordre;Étape;Durée;Agitation;Début;Toutes;Pendant;Milieu"));
    std::vector<storage::NamedId> suites;
    storage::LoadSequenceList(suites);
    if (LastQueryFailed())
        return -1;
    // The suites and steps the program cannot read (an id or a value beyond 32 bits) are left out
    // of the lists: the file would silently lack them.
    if (storage::QueryScalarInt64(QStringLiteral("SELECT COUNT(*) FROM sequences")) != static_cast<int64_t>(suites.size()))
        return -1;
    int64_t lines = 0;
    std::vector<storage::StepDef> steps;
    for (const storage::NamedId& suite : suites) {
        int64_t stored = 0;
        if (!SuiteStepsWritable(path, suite.Id, lines + 2, stored, problem))
            return -1;
        std::vector<storage::UnreadableStep> unreadable;
        storage::LoadStepsOfSequence(suite.Id, steps, unreadable);
        if (LastQueryFailed() || !unreadable.empty() || stored != static_cast<int64_t>(steps.size()))
            return -1;
        int64_t rank = 0;
        for (const storage::StepDef& step : steps) {
            Unwritable unwritable;
            if (!SuiteTextsWritable(unwritable, suite.Name, step.Label)) {
                SetProblem(problem, UnwritableText(path, lines + 2, unwritable));
                return -1;
            }
            QStringList fields{QuoteCsvField(suite.Name), QString::number(++rank), QuoteCsvField(step.Label),
                               FormatMinSec(step.DurationSec), AgitationModeWord(step.Agit)};
            if (step.Agit.Mode == 2) {
                fields << PositiveIntOrEmpty(step.Agit.InitSec) << PositiveIntOrEmpty(step.Agit.EverySec)
                       << PositiveIntOrEmpty(step.Agit.DurSec) << PositiveIntOrEmpty(step.Agit.MidSec);
            } else {
                fields << QString() << QString() << QString() << QString();
            }
            WriteCsvLine(*file, fields.join(kSemicolon));
            ++lines;
        }
    }
    if (!CloseCsvFile(*file))
        return -1;
    return lines;
}

int64_t WriteResourceCsvFiles(const QString& folder, QString* problem)
{
    const QString developers = storage::JoinPath(folder, QStringLiteral("Revelateurs.csv"));
    const QString coefficients = storage::JoinPath(folder, QStringLiteral("Coefficients.csv"));
    if (WriteDevelopersCsv(developers, problem) < 0)
        return -1;
    if (WriteCoefficientsCsv(coefficients, problem) < 0) {
        RemoveWrittenFiles({developers});
        return -1;
    }
    if (WriteSuitesCsv(storage::JoinPath(folder, QStringLiteral("Suites.csv")), problem) < 0) {
        RemoveWrittenFiles({developers, coefficients});
        return -1;
    }
    return 3;
}

bool ImportResourceFilesOfFolder(const QString& folder, int protectUserEdits, csvimport::ImportCounters& counters)
{
    int64_t fileCount = 0;
    int64_t unchangedCount = 0;
    return csvimport::ImportCsvFilesOfFolder(folder, csvimport::FingerprintPolicy::Ignore, protectUserEdits, counters,
                                             fileCount, unchangedCount);
}

} // namespace admin
