// The CSV text layer on byte-level fixtures: decoding, separator choice, records, fields.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "csvimport/Csv.h"
#include "tests/csvimport/ImportFixtures.h"

using namespace csvimport;
using namespace csvtest;

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

CsvFields ReadAll(const QString& text, const QString& separator, int* records = nullptr)
{
    CsvCursor cursor;
    cursor.Text = text;
    cursor.Separator = separator;
    cursor.Pos = 1;
    CsvFields fields;
    CsvFields all;
    int count = 0;
    while (ReadCsvRecord(cursor, fields)) {
        ++count;
        all.append(fields.join(QStringLiteral("|")));
    }
    if (records) {
        *records = count;
    }
    return all;
}

const QString kCafe = QStringLiteral("Caf\u00e9");

} // namespace

TEST(CsvDecoding, SameWordFromEveryEncoding)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"latin1", Bytes({0x43, 0x61, 0x66, 0xE9})},
        {"utf8", Bytes({0x43, 0x61, 0x66, 0xC3, 0xA9})},
        {"utf8bom", Bytes({0xEF, 0xBB, 0xBF, 0x43, 0x61, 0x66, 0xC3, 0xA9})},
        {"utf16le", Bytes({0xFF, 0xFE, 0x43, 0x00, 0x61, 0x00, 0x66, 0x00, 0xE9, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFile(dir.path(), QString::fromLatin1(c.name) + ".csv", c.bytes);
        EXPECT_EQ(ReadTextFile(path), kCafe);
    }
}

TEST(CsvDecoding, MarksNulsAndOddInput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A NUL anywhere makes the whole file unreadable, in every encoding: nothing is read up to it.
    struct NulCase {
        const char* name;
        QByteArray bytes;
    };
    const NulCase nulCases[] = {
        {"nul8.csv", QByteArray("ab\0cd", 5)},
        {"nulbom.csv", Bytes({0xEF, 0xBB, 0xBF, 'a', ';', 'b', '\n', 0, 'c'})},
        {"nul16.csv", Bytes({0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0})},
        {"nullatin.csv", Bytes({0xE9, 0x00, 0xE9})},
        {"nulend.csv", QByteArray("Film;Temps\nHP5;6\n\0", 18)},
        {"nulfirst.csv", QByteArray("\0Film;Temps\nHP5;6\n", 18)},
        // UTF-16 without its mark holds zero bytes between its characters.
        {"u16nobom.csv", Bytes({'F', 0, 'i', 0, 'l', 0})},
    };
    for (const NulCase& c : nulCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ReadTextFile(WriteFile(dir.path(), c.name, c.bytes)).isEmpty());
        EXPECT_TRUE(DecodeTextBytes(c.bytes).isEmpty());
    }
    // An odd trailing byte after UTF-16 units is ignored.
    EXPECT_EQ(ReadTextFile(WriteFile(dir.path(), "odd16.csv", Bytes({0xFF, 0xFE, 'a', 0, 'b'}))), QStringLiteral("a"));
    // The mark alone, an empty file, a missing file and a folder are all empty texts.
    EXPECT_TRUE(ReadTextFile(WriteFile(dir.path(), "bomonly.csv", Bytes({0xEF, 0xBB, 0xBF}))).isEmpty());
    EXPECT_TRUE(ReadTextFile(WriteFile(dir.path(), "empty.csv", QByteArray())).isEmpty());
    EXPECT_TRUE(ReadTextFile(dir.filePath("missing.csv")).isEmpty());
    EXPECT_TRUE(ReadTextFile(dir.path()).isEmpty());
    // A pipe is not read: opening it would wait for a writer.
    const QString pipe = dir.filePath("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_TRUE(ReadTextFile(pipe).isEmpty());
    // Two bytes FF FE only count as a mark at the very start; elsewhere the text is ISO-8859-1.
    EXPECT_EQ(ReadTextFile(WriteFile(dir.path(), "fffe.csv", Bytes({'a', 0xFF, 0xFE}))), QStringLiteral("a\u00ff\u00fe"));
    // An unpaired UTF-16 surrogate becomes the replacement character; a pair is kept.
    EXPECT_EQ(ReadTextFile(WriteFile(dir.path(), "surrogates.csv",
                                     Bytes({0xFF, 0xFE, 0x00, 0xD8, 'A', 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xDC}))),
              QStringLiteral("\ufffdA\U0001F600\ufffd"));
    // Line ends come back unchanged.
    EXPECT_EQ(ReadTextFile(WriteFile(dir.path(), "crlf.csv", QByteArray("a\r\nb\rc\n"))), QStringLiteral("a\r\nb\rc\n"));
}

TEST(CsvDecoding, Utf8Validity)
{
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    const Case cases[] = {
        {QByteArray("plain"), true},
        {Bytes({0xC3, 0xA9}), true},                  // é
        {Bytes({0xE2, 0x82, 0xAC}), true},            // €
        {Bytes({0xF0, 0x9F, 0x8E, 0x9E}), true},      // four bytes
        {Bytes({0xC3}), false},                       // cut short at the end
        {Bytes({0xE2, 0x82}), false},
        {Bytes({0xC3, 0x41}), false},                 // bad continuation
        {Bytes({0x80}), false},                       // lone continuation
        {Bytes({0xC0, 0xA9}), false},                 // C0 and C1 leads
        {Bytes({0xC1, 0xA9}), false},
        {Bytes({0xF5, 0x80, 0x80, 0x80}), false},     // beyond F4
        {Bytes({0xE0, 0x80, 0x80}), true},            // overlong forms are not tested for
        {QByteArray(), true},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(IsValidUtf8(c.bytes.constData(), c.bytes.size()), c.valid);
    }
}

TEST(CsvSeparator, TiesAndCounts)
{
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("a;b;c,d,e"), QStringLiteral(";")},     // two ";" and two ","
        {QStringLiteral("a;b,c,d"), QStringLiteral(",")},       // one ";" and two ","
        {QStringLiteral("abc"), QStringLiteral(",")},           // none at all
        {QStringLiteral("a\tb\tc,d"), QStringLiteral("\t")},    // two tabs and one ","
        {QStringLiteral("a;b\tc"), QStringLiteral(";")},        // ";" wins a tie with the tab
        {QStringLiteral("a,b\tc"), QStringLiteral(",")},        // "," wins a tie with the tab
        {QStringLiteral("a,b\nc;d;e;f"), QStringLiteral(",")},  // only the first line counts
        {QStringLiteral("\"a;b;c\",d"), QStringLiteral(";")},   // quotes are not taken into account
        {QString(), QStringLiteral(",")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(DetectSeparator(c.text), c.expected);
    }
}

TEST(CsvRecords, QuotesSeparatorsAndDoubledQuotes)
{
    CsvCursor cursor;
    cursor.Text = QStringLiteral("a;\"b;c\";\"d\"\"e\"\nf");
    cursor.Separator = QStringLiteral(";");
    cursor.Pos = 1;
    CsvFields fields;
    ASSERT_TRUE(ReadCsvRecord(cursor, fields));
    EXPECT_EQ(fields, (CsvFields{QStringLiteral("a"), QStringLiteral("b;c"), QStringLiteral("d\"e")}));
    ASSERT_TRUE(ReadCsvRecord(cursor, fields));
    EXPECT_EQ(fields, CsvFields{QStringLiteral("f")});
    EXPECT_FALSE(ReadCsvRecord(cursor, fields));
    EXPECT_TRUE(fields.isEmpty());
    EXPECT_FALSE(ReadCsvRecord(cursor, fields));
}

TEST(CsvRecords, EmptyFieldsLineBreaksAndLineEnds)
{
    struct Case {
        QString text;
        CsvFields records;   // each record's fields joined by "|"
    };
    const Case cases[] = {
        {QStringLiteral("a;;b"), {QStringLiteral("a||b")}},
        {QStringLiteral("a;b;"), {QStringLiteral("a|b|")}},
        {QStringLiteral("\"x\ny\";z\nw"), {QStringLiteral("x\ny|z"), QStringLiteral("w")}},
        {QStringLiteral("a;b\r\nc;d\r\n"), {QStringLiteral("a|b"), QStringLiteral("c|d")}},
        {QStringLiteral("\"a\r\nb\";c"), {QStringLiteral("a\r\nb|c")}},   // CR kept inside quotes
        {QStringLiteral("a\n\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a\n"), {QStringLiteral("a")}},
        {QStringLiteral("\n"), {QString()}},
        {QStringLiteral("a;\"never closed;x\ny"), {QStringLiteral("a|never closed;x\ny")}},
        {QStringLiteral("ab\"c;d\"e;f"), {QStringLiteral("abc;de|f")}},   // a quote opens anywhere
        {QStringLiteral("\""), {QString()}},                             // a lone quote
        {QStringLiteral("\"\""), {QString()}},
        {QStringLiteral("\"\"\"\""), {QStringLiteral("\"")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ReadAll(c.text, QStringLiteral(";")), c.records);
    }
    int records = -1;
    EXPECT_TRUE(ReadAll(QString(), QStringLiteral(";"), &records).isEmpty());
    EXPECT_EQ(records, 0);
}

TEST(CsvRecords, TellsQuotedFieldsFromBareOnes)
{
    struct Case {
        QString text;
        QString fields;   // the record's fields joined by "|"
        QString quoted;   // one letter per field: q quoted, - bare
    };
    const Case cases[] = {
        {QStringLiteral("NULL;\"NULL\";x"), QStringLiteral("NULL|NULL|x"), QStringLiteral("-q-")},
        {QStringLiteral("\"\";;N\"UL\"L"), QStringLiteral("||NULL"), QStringLiteral("q-q")},
        {QStringLiteral("\"a;b\"\nnext"), QStringLiteral("a;b"), QStringLiteral("q")},
        {QStringLiteral("plain"), QStringLiteral("plain"), QStringLiteral("-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CsvCursor cursor;
        cursor.Text = c.text;
        cursor.Separator = QStringLiteral(";");
        CsvFields fields;
        CsvQuotedFlags quoted;
        ASSERT_TRUE(ReadCsvRecord(cursor, fields, &quoted));
        EXPECT_EQ(fields.join(QLatin1Char('|')), c.fields);
        ASSERT_EQ(quoted.size(), fields.size());
        QString letters;
        for (bool q : quoted)
            letters += q ? QLatin1Char('q') : QLatin1Char('-');
        EXPECT_EQ(letters, c.quoted);
    }
}

TEST(CsvRecords, SplitLineTrimsButRecordDoesNot)
{
    CsvFields fields;
    SplitCsvLine(QStringLiteral(" x ;y"), QStringLiteral(";"), fields);
    EXPECT_EQ(fields, (CsvFields{QStringLiteral("x"), QStringLiteral("y")}));

    CsvCursor cursor;
    cursor.Text = QStringLiteral(" x ;y");
    cursor.Separator = QStringLiteral(";");
    ASSERT_TRUE(ReadCsvRecord(cursor, fields));
    EXPECT_EQ(fields, (CsvFields{QStringLiteral(" x "), QStringLiteral("y")}));

    // No-break spaces become spaces and are trimmed; quotes and doubled quotes as for records.
    SplitCsvLine(QStringLiteral("\u00a0HP5\u00a0Plus\u00a0,\" 1,5 \",\"a\"\"b\","), QStringLiteral(","), fields);
    EXPECT_EQ(fields, (CsvFields{QStringLiteral("HP5 Plus"), QStringLiteral("1,5"), QStringLiteral("a\"b"),
                                 QString()}));
    // CR and LF have no special meaning here.
    SplitCsvLine(QStringLiteral("a\rb;c\nd"), QStringLiteral(";"), fields);
    EXPECT_EQ(fields, (CsvFields{QStringLiteral("a\rb"), QStringLiteral("c\nd")}));
    SplitCsvLine(QString(), QStringLiteral(";"), fields);
    EXPECT_EQ(fields, CsvFields{QString()});
    SplitCsvLine(QStringLiteral("\"a;b"), QStringLiteral(";"), fields);
    EXPECT_EQ(fields, CsvFields{QStringLiteral("a;b")});
}

TEST(CsvFieldsAndHeaders, FieldAtAndNormaliseHeader)
{
    const CsvFields fields{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(FieldAt(fields, 0), QStringLiteral("a"));
    EXPECT_EQ(FieldAt(fields, 1), QStringLiteral("b"));
    EXPECT_TRUE(FieldAt(fields, -1).isEmpty());
    EXPECT_TRUE(FieldAt(fields, 2).isEmpty());
    EXPECT_TRUE(FieldAt(CsvFields(), 0).isEmpty());

    EXPECT_EQ(NormaliseHeader(QStringLiteral("  R\u00e9v\u00e9lateur  ")), QStringLiteral("revelateur"));
    EXPECT_EQ(NormaliseHeader(QStringLiteral("DUR\u00c9E")), QStringLiteral("duree"));
    EXPECT_EQ(NormaliseHeader(QStringLiteral("\u00c0\u00c2\u00c4\u00c8\u00ca\u00cb\u00ce\u00cf\u00d4\u00d6\u00d9\u00db\u00dc\u00c7")),
              QStringLiteral("aaaeeeiioouuuc"));
    EXPECT_EQ(NormaliseHeader(QStringLiteral("Mi-Parcours")), QStringLiteral("mi-parcours"));
    // Letters outside the French set stay as they are.
    EXPECT_EQ(NormaliseHeader(QStringLiteral("\u00c5\u00f1\u0153")), QStringLiteral("\u00e5\u00f1\u0153"));
}

// Input that once broke CSV readers elsewhere: every one must read without fault.
TEST(CsvRobustness, GarbageLongLinesAndLoneQuotes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QByteArray garbage;
    quint32 state = 12345;
    for (int i = 0; i < 65536; ++i) {
        state = state * 1103515245u + 12345u;
        garbage.append(static_cast<char>((state >> 16) & 0xFF));
    }
    const QString garbageText = ReadTextFile(WriteFile(dir.path(), "garbage.csv", garbage));
    int records = 0;
    ReadAll(garbageText, DetectSeparator(garbageText), &records);
    EXPECT_GE(records, garbageText.isEmpty() ? 0 : 1);

    // One line of a megabyte with separators: every field is read, nothing is lost.
    QByteArray big;
    big.reserve(1 << 20);
    while (big.size() < (1 << 20)) {
        big.append("abcdefg;");
    }
    const QString bigText = ReadTextFile(WriteFile(dir.path(), "big.csv", big));
    ASSERT_EQ(bigText.size(), big.size());
    CsvCursor cursor;
    cursor.Text = bigText;
    cursor.Separator = DetectSeparator(bigText);
    CsvFields fields;
    ASSERT_TRUE(ReadCsvRecord(cursor, fields));
    EXPECT_EQ(fields.size(), big.size() / 8 + 1);
    EXPECT_FALSE(ReadCsvRecord(cursor, fields));

    // A megabyte opened by a lone quote: one field, the rest of the text.
    QByteArray quoted = "\"" + QByteArray(1 << 20, 'x');
    cursor.Text = ReadTextFile(WriteFile(dir.path(), "quoted.csv", quoted));
    cursor.Pos = 1;
    ASSERT_TRUE(ReadCsvRecord(cursor, fields));
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields.at(0).size(), 1 << 20);

    // A cursor started outside the text reads nothing.
    cursor.Text = QStringLiteral("a");
    cursor.Pos = 0;
    EXPECT_FALSE(ReadCsvRecord(cursor, fields));
    cursor.Pos = 5;
    EXPECT_FALSE(ReadCsvRecord(cursor, fields));
}
