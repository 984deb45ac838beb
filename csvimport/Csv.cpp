#include "csvimport/Csv.h"

#include <cstring>

#include <QByteArray>

#include "platform/Files.h"

namespace csvimport {

namespace {

const QChar kQuote(u'"');
const QChar kLineFeed(u'\n');
const QChar kReturn(u'\r');

bool HoldsNulByte(const char* data, qsizetype size)
{
    return std::memchr(data, 0, static_cast<size_t>(size)) != nullptr;
}

QString DecodeUtf16Le(const char* data, qsizetype size)
{
    QString out;
    out.reserve(size / 2);
    for (qsizetype i = 0; i + 1 < size; i += 2) {
        const auto lo = static_cast<unsigned char>(data[i]);
        const auto hi = static_cast<unsigned char>(data[i + 1]);
        const char16_t unit = static_cast<char16_t>(lo | (hi << 8));
        if (unit == 0) {
            // A NUL is no character of a text file: the file is not one the program can read.
            return QString();
        }
        out.append(QChar(unit));
    }
    // An unpaired surrogate cannot be stored as UTF-8: it becomes the replacement character,
    // so that a name read from a file compares equal to the same name read from the database.
    const qsizetype length = out.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < length && out.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

// Appends the inside of a quoted field, from just after its opening quote, with doubled quotes
// read as one; returns the position after the closing quote (the end for a quote never closed).
qsizetype AppendQuoted(QStringView text, qsizetype i, QString& field)
{
    const qsizetype size = text.size();
    while (i < size) {
        const QChar c = text.at(i++);
        if (c != kQuote) {
            field.append(c);
        } else if (i < size && text.at(i) == kQuote) {
            field.append(kQuote);
            ++i;
        } else {
            break;
        }
    }
    return i;
}

// A field cut by SplitCsvLine: no-break spaces become spaces, then spaces around are removed.
QString CleanSplitField(QStringView field)
{
    if (field.contains(QChar(0x00A0))) {
        QString copy = field.toString();
        copy.replace(QChar(0x00A0), QChar(u' '));
        return copy.trimmed();
    }
    return field.trimmed().toString();
}

} // namespace

bool IsValidUtf8(const char* bytes, int64_t length)
{
    int64_t i = 0;
    while (i < length) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int64_t follow = 0;
        if (lead < 0x80) {
            follow = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
        } else {
            return false;
        }
        if (follow > length - i - 1) {
            return false;
        }
        for (int64_t k = 1; k <= follow; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
        }
        i += follow + 1;
    }
    return true;
}

QString DecodeTextBytes(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    if (size == 0) {
        return QString();
    }
    if (size >= 3 && static_cast<unsigned char>(data[0]) == 0xEF
        && static_cast<unsigned char>(data[1]) == 0xBB && static_cast<unsigned char>(data[2]) == 0xBF) {
        if (HoldsNulByte(data + 3, size - 3)) {
            return QString();
        }
        return QString::fromUtf8(data + 3, size - 3);
    }
    if (size >= 2 && static_cast<unsigned char>(data[0]) == 0xFF
        && static_cast<unsigned char>(data[1]) == 0xFE) {
        return DecodeUtf16Le(data + 2, size - 2);
    }
    // A zero byte means a binary file, or a text cut short: reading on would lose what follows
    // it, and stopping there would keep half a file without a word.
    if (HoldsNulByte(data, size)) {
        return QString();
    }
    if (IsValidUtf8(data, size)) {
        return QString::fromUtf8(data, size);
    }
    return QString::fromLatin1(data, size);
}

QString ReadTextFile(const QString& path)
{
    // Regular files only: opening a pipe named like a CSV file would wait for a writer.
    QByteArray bytes;
    if (!platform::ReadWholeFile(path, bytes)) {
        return QString();
    }
    return DecodeTextBytes(bytes);
}

QString DetectSeparator(const QString& text)
{
    qsizetype end = text.indexOf(kLineFeed);
    if (end < 0) {
        end = text.size();
    }
    int64_t semicolons = 0;
    int64_t commas = 0;
    int64_t tabs = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        if (c == u';') {
            ++semicolons;
        } else if (c == u',') {
            ++commas;
        } else if (c == u'\t') {
            ++tabs;
        }
    }
    if (semicolons > 0 && semicolons >= commas && semicolons >= tabs) {
        return QStringLiteral(";");
    }
    if (commas < tabs) {
        return QStringLiteral("\t");
    }
    return QStringLiteral(",");
}

bool ReadCsvRecord(CsvCursor& cursor, CsvFields& fields)
{
    return ReadCsvRecord(cursor, fields, nullptr);
}

bool ReadCsvRecord(CsvCursor& cursor, CsvFields& fields, CsvQuotedFlags* quoted)
{
    fields.clear();
    if (quoted != nullptr) {
        quoted->clear();
    }
    const QString& text = cursor.Text;
    const qsizetype size = text.size();
    if (cursor.Pos < 1 || cursor.Pos > size) {
        // A position before the start is treated as past the end: nothing sensible to read.
        return false;
    }
    // A separator of one character is the only kind the callers set; an empty one never matches.
    const bool hasSeparator = !cursor.Separator.isEmpty();
    const QChar separator = hasSeparator ? cursor.Separator.at(0) : QChar();

    qsizetype i = static_cast<qsizetype>(cursor.Pos - 1);
    QString field;
    bool fieldQuoted = false;
    while (i < size) {
        const QChar c = text.at(i++);
        if (c == kQuote) {
            i = AppendQuoted(text, i, field);
            fieldQuoted = true;
        } else if (hasSeparator && c == separator) {
            fields.append(field);
            field.clear();
            if (quoted != nullptr) {
                quoted->append(fieldQuoted);
            }
            fieldQuoted = false;
        } else if (c == kLineFeed) {
            break;
        } else if (c != kReturn) {   // a CR outside quotes is dropped
            // The plain characters that follow are appended in one piece.
            qsizetype end = i;
            while (end < size) {
                const QChar next = text.at(end);
                if (next == kQuote || next == kLineFeed || next == kReturn || (hasSeparator && next == separator)) {
                    break;
                }
                ++end;
            }
            field.append(QStringView(text).mid(i - 1, end - i + 1));
            i = end;
        }
    }
    fields.append(field);
    if (quoted != nullptr) {
        quoted->append(fieldQuoted);
    }
    cursor.Pos = static_cast<int64_t>(i) + 1;
    return true;
}

bool StartCsvText(const QString& text, CsvCursor& cursor, CsvFields& header)
{
    cursor.Text = NormaliseLineEnds(text);
    cursor.Separator = DetectSeparator(cursor.Text);
    cursor.Pos = 1;
    return ReadCsvRecord(cursor, header);
}

void SplitCsvLine(QStringView line, const QString& separator, CsvFields& fields)
{
    fields.clear();
    const bool hasSeparator = !separator.isEmpty();
    const QChar sep = hasSeparator ? separator.at(0) : QChar();
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (true) {
        // Most fields hold no quote: they are cut straight out of the line.
        qsizetype j = i;
        while (j < size && !(hasSeparator && line.at(j) == sep) && line.at(j) != kQuote) {
            ++j;
        }
        if (j >= size) {
            fields.append(CleanSplitField(line.mid(i, j - i)));
            return;
        }
        if (line.at(j) != kQuote) {
            fields.append(CleanSplitField(line.mid(i, j - i)));
            i = j + 1;
            continue;
        }
        // A quote in this field: read it character by character up to an unquoted separator.
        QString field = line.mid(i, j - i).toString();
        bool ended = false;
        qsizetype k = j;
        while (k < size) {
            const QChar c = line.at(k++);
            if (c == kQuote) {
                k = AppendQuoted(line, k, field);
            } else if (hasSeparator && c == sep) {
                ended = true;
                break;
            } else {
                field.append(c);
            }
        }
        fields.append(CleanSplitField(field));
        if (!ended) {
            return;
        }
        i = k;
    }
}

bool SplitPlainCsvLine(QStringView line, QChar separator, QList<QStringView>& fields)
{
    fields.clear();
    const QChar* const data = line.data();
    const qsizetype size = line.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = data[i];
        if (c == separator) {
            fields.append(line.mid(start, i - start).trimmed());
            start = i + 1;
        } else if (c == kQuote || c == QChar(0x00A0)) {
            fields.clear();
            return false;
        }
    }
    fields.append(line.mid(start).trimmed());
    return true;
}

QString FieldAt(const CsvFields& fields, int64_t index)
{
    if (index < 0 || index >= static_cast<int64_t>(fields.size())) {
        return QString();
    }
    return fields.at(static_cast<qsizetype>(index));
}

QString NormaliseHeader(const QString& text)
{
    QString out = text.trimmed().toLower();
    for (QChar& c : out) {
        switch (c.unicode()) {
        case 0x00E9: // é
        case 0x00E8: // è
        case 0x00EA: // ê
        case 0x00EB: // ë
            c = QChar(u'e');
            break;
        case 0x00E0: // à
        case 0x00E2: // â
        case 0x00E4: // ä
            c = QChar(u'a');
            break;
        case 0x00EE: // î
        case 0x00EF: // ï
            c = QChar(u'i');
            break;
        case 0x00F4: // ô
        case 0x00F6: // ö
            c = QChar(u'o');
            break;
        case 0x00F9: // ù
        case 0x00FB: // û
        case 0x00FC: // ü
            c = QChar(u'u');
            break;
        case 0x00E7: // ç
            c = QChar(u'c');
            break;
        default:
            break;
        }
    }
    return out;
}

QString NormaliseLineEnds(const QString& text)
{
    if (!text.contains(kReturn)) {
        return text;
    }
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(kReturn, kLineFeed);
    return out;
}

} // namespace csvimport
