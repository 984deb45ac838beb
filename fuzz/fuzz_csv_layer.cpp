// The CSV text layer on arbitrary bytes: decoding, separator choice, records, fields, headers.
#include <cstdint>
#include <cstdlib>
#include <QByteArray>
#include <QString>

#include "csvimport/Csv.h"
#include "csvimport/ResourceImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = csvimport::DecodeTextBytes(bytes);
    if (text.size() > bytes.size()) {
        std::abort();   // no encoding yields more characters than bytes
    }
    // Valid UTF-8 without a mark and without NUL decodes as itself.
    const bool marked = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE");
    if (!marked && bytes.indexOf('\0') < 0 && csvimport::IsValidUtf8(bytes.constData(), bytes.size())
        && text != QString::fromUtf8(bytes)) {
        std::abort();
    }
    // Decoded text is always valid Unicode: no unpaired surrogate.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (text.at(i).isSurrogate()) {
            std::abort();
        }
    }

    const QString normalised = csvimport::NormaliseLineEnds(text);
    csvimport::CsvCursor cursor;
    cursor.Text = normalised;
    cursor.Separator = csvimport::DetectSeparator(normalised);
    cursor.Pos = 1;
    csvimport::CsvFields fields;
    int64_t records = 0;
    int64_t lastPos = 0;
    while (csvimport::ReadCsvRecord(cursor, fields)) {
        if (cursor.Pos <= lastPos || fields.isEmpty()) {
            std::abort();   // every record moves forward and has at least one field
        }
        lastPos = cursor.Pos;
        ++records;
        for (const QString& field : fields) {
            csvimport::NormaliseHeader(field);
        }
        csvimport::FieldAt(fields, -1);
        csvimport::FieldAt(fields, fields.size());
    }
    if (records > normalised.size() + 1) {
        std::abort();
    }

    for (const QString& line : normalised.split(QChar(u'\n'))) {
        csvimport::SplitCsvLine(line, cursor.Separator, fields);
        if (fields.isEmpty()) {
            std::abort();
        }
    }
    const int kind = csvimport::CsvKindOfHeader(text);
    if (kind < 0 || kind > 3) {
        std::abort();
    }
    return 0;
}
