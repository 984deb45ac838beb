// Settings, program arguments and the interface scale.
#include <gtest/gtest.h>

#include <clocale>

#include <QStringList>

#include "storage/Db.h"
#include "storage/ProgramArguments.h"
#include "storage/Settings.h"
#include "tests/support/OtherProgramLock.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TestFiles.h"

using namespace storage;
using testsupport::ScopedArguments;

TEST(Settings, ReadAndWrite)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    // No row: the caller's default, unchanged.
    EXPECT_EQ(ReadSetting("mute_melody", "0"), QString("0"));
    EXPECT_EQ(ReadSetting("ui_scale", "auto"), QString("auto"));
    EXPECT_TRUE(ReadSetting("csv_import_dir", "").isEmpty());

    WriteSetting("selected_development_id", "12");
    EXPECT_EQ(ReadSetting("selected_development_id", "0"), QString("12"));
    WriteSetting("selected_development_id", "13");   // replaces
    EXPECT_EQ(ReadSetting("selected_development_id", "0"), QString("13"));
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM settings"), 1);

    // A value with quotes and accents is stored as it is.
    const QString folder = QStringLiteral("/Users/élodie/Films 'N&B'/csv");
    WriteSetting("csv_import_dir", folder);
    EXPECT_EQ(ReadSetting("csv_import_dir", ""), folder);
    // An empty value is a value, not a missing row.
    WriteSetting("disclaimer_ack", "");
    EXPECT_EQ(ReadSetting("disclaimer_ack", "x"), QString());
    // Keys are compared exactly.
    EXPECT_EQ(ReadSetting("Csv_Import_Dir", "default"), QString("default"));
}

TEST(Settings, NullValueReadsAsEmptyNotAsTheDefault)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    ASSERT_EQ(ExecSql("INSERT INTO settings (setting_key, setting_value) VALUES ('ui_scale', NULL)"), 1);
    EXPECT_EQ(ReadSetting("ui_scale", "auto"), QString());
}

TEST(Settings, MissingTableGivesTheDefault)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    ASSERT_EQ(ExecSql("DROP TABLE settings"), 1);
    EXPECT_EQ(ReadSetting("mute_melody", "0"), QString("0"));
    WriteSetting("mute_melody", "1");   // lost, silently
    EXPECT_EQ(ReadSetting("mute_melody", "0"), QString("0"));
}

// A setting that another program's readers kept out reads as the value asked for, not the stored
// one, until it is written; then it reads from the database as usual.
TEST(Settings, AWaitingSettingReadsBeforeTheStoredOne)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    WriteSetting("expert_mode", "1");
    SetStatementBusyWaitMs(50);
    {
        testsupport::OtherProgramLock reader(db.Path(), "BEGIN; SELECT COUNT(*) FROM settings");
        ASSERT_TRUE(reader.Locked());
        WriteSetting("expert_mode", "0");
        ASSERT_TRUE(LastErrorIsBusy());
        EXPECT_EQ(ReadSetting("expert_mode", "1"), QString("0"));
        EXPECT_EQ(ReadSetting("mute_melody", "d"), QString("d"));   // other keys read as stored
        EXPECT_FALSE(WriteWaitingSettings());
        EXPECT_EQ(ReadSetting("expert_mode", "1"), QString("0"));
    }
    SetStatementBusyWaitMs(5000);
    EXPECT_TRUE(WriteWaitingSettings());
    EXPECT_EQ(QueryScalarInt("SELECT COUNT(*) FROM settings WHERE setting_key = 'expert_mode' AND setting_value = '0'"), 1);
    EXPECT_EQ(ReadSetting("expert_mode", "1"), QString("0"));
}

TEST(ProgramArguments, FirstPsnArgumentIsDropped)
{
    struct Case {
        QStringList Raw;
        QStringList Seen;
    };
    const Case cases[] = {
        {{}, {}},
        {{"-psn_0_12345"}, {}},
        {{"-psn_0_12345", "scale=2"}, {"scale=2"}},
        {{"/tmp/a.db", "-psn_0_1", "csv=/x"}, {"/tmp/a.db", "csv=/x"}},
        {{"-psn_1", "-psn_2"}, {"-psn_2"}},   // only the first
        {{"-psn", "x"}, {"-psn", "x"}},        // "-psn" alone does not begin with "-psn_"
    };
    for (const Case& c : cases) {
        ScopedArguments args(c.Raw);
        EXPECT_EQ(ProgramArguments(), c.Seen) << c.Raw.join(' ').toStdString();
    }
}

TEST(ProgramArguments, ValueByPrefix)
{
    struct Case {
        QStringList Raw;
        const char* Prefix;
        QString Value;
    };
    const Case cases[] = {
        {{"/tmp/a.db", "scale=1,5"}, "scale=", "1,5"},
        {{"scale=3", "scale=2"}, "scale=", "3"},     // the first one wins
        {{"Scale=2"}, "scale=", ""},                  // case counts
        {{"xscale=2"}, "scale=", ""},                 // only leading characters
        {{"csv="}, "csv=", ""},                       // the prefix alone
        {{"csv=", "csv=/b"}, "csv=", ""},             // ... still is the first one
        {{"csv=/Users/moi/Mes CSV"}, "csv=", "/Users/moi/Mes CSV"},
        {{"-psn_scale=9", "scale=2"}, "scale=", "2"}, // dropped before the search
        {{}, "scale=", ""},
    };
    for (const Case& c : cases) {
        ScopedArguments args(c.Raw);
        EXPECT_EQ(ProgramArgumentValue(c.Prefix), c.Value) << c.Raw.join(' ').toStdString();
    }
}

TEST(UiScale, FromArgumentOrSetting)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    struct Case {
        QStringList Args;
        const char* Setting;   // nullptr: no row
        double Scale;
    };
    const Case cases[] = {
        {{"scale=1,5"}, nullptr, 1.5},
        {{"scale=0.5"}, nullptr, 0.5},
        {{"scale=6"}, nullptr, 6.0},
        {{"scale=6.01"}, nullptr, 0.0},
        {{"scale=0.49"}, nullptr, 0.0},
        {{"scale=abc"}, nullptr, 0.0},
        {{"scale=AUTO"}, nullptr, 0.0},
        {{"scale=-2"}, nullptr, 0.0},
        {{"scale=1e1"}, nullptr, 1.0},    // the leading number is 1
        {{"scale=0x2"}, nullptr, 0.0},    // leading 0
        {{"scale=inf"}, nullptr, 0.0},
        {{"scale=nan"}, nullptr, 0.0},
        {{"scale=2.5x"}, nullptr, 2.5},
        {{"Scale=2"}, nullptr, 0.0},      // not recognised; no setting: automatic
        {{"-psn_0_12345", "scale=2"}, nullptr, 2.0},
        {{"scale=3", "scale=2"}, nullptr, 3.0},
        {{"scale=2"}, "3", 2.0},          // the argument comes first
        {{"scale="}, "2,5", 2.5},         // empty argument: the setting
        {{}, "4", 4.0},
        {{}, "auto", 0.0},
        {{}, "Auto", 0.0},
        {{}, "", 0.0},
        {{}, "7", 0.0},
        {{}, "zoom", 0.0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ExecSql("DELETE FROM settings"), 1);
        if (c.Setting)
            WriteSetting("ui_scale", c.Setting);
        ScopedArguments args(c.Args);
        UiScaleSetting = -1.0;
        ReadUiScale();
        EXPECT_DOUBLE_EQ(UiScaleSetting, c.Scale)
            << c.Args.join(' ').toStdString() << " / setting " << (c.Setting ? c.Setting : "(none)");
    }
    // A NULL setting reads as empty: automatic.
    ASSERT_EQ(ExecSql("INSERT OR REPLACE INTO settings VALUES ('ui_scale', NULL)"), 1);
    ScopedArguments none({});
    UiScaleSetting = -1.0;
    ReadUiScale();
    EXPECT_EQ(UiScaleSetting, 0.0);
}

TEST(UiScale, ReadUnderAFrenchNumericLocale)
{
    testsupport::TempDatabase db;
    ASSERT_TRUE(db.Ok());
    // The C library's decimal comma must not change how "1.5" is read.
    const char* french = setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    ScopedArguments args({"scale=1.5"});
    ReadUiScale();
    setlocale(LC_NUMERIC, "C");
    if (!french)
        GTEST_SKIP() << "no French locale installed";
    EXPECT_DOUBLE_EQ(UiScaleSetting, 1.5);
}
