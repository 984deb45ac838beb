/*
 * Checks three agitation helpers of the editor: mapping a plan back to its preset index, turning
 * one field's text into seconds, and reading the dialog's four field texts into a plan that is
 * then validated. Each test walks a table of cases, and every row prints its inputs on failure.
 * Plans are written in field order Mode, InitSec, EverySec, DurSec, MidSec. The field cases show
 * this order: a burst text fills the second number, a period the third, a duration the fourth and
 * a mid-step the fifth.
 */
#include <gtest/gtest.h>

#include "editing/EditorState.h"
#include "storage/Agitation.h"

namespace {

using storage::AgitationPlan;

// The loop proves FillAgitationPreset and AgitationPresetIndex agree for indices 0 to 6. The table
// then shows which numbers count for each mode: none in mode 0, none in mode 1, and all four in
// mode 2, where a mid-step of 1 or a burst of 45 already matches no preset.
TEST(AgitationHelpers, PresetIndexOfPlans)
{
    for (int preset = 0; preset <= 6; ++preset) {
        AgitationPlan plan;
        storage::FillAgitationPreset(preset, plan);
        EXPECT_EQ(editing::AgitationPresetIndex(plan), preset);
    }
    struct Case {
        AgitationPlan Plan;
        int Expected;
    };
    const Case cases[] = {
        {{0, 5, 5, 5, 5}, 0},        // numbers of a plan without agitation are not looked at
        {{1, 60, 60, 10, 0}, 2},     // any continuous plan is the rotary preset
        {{2, 60, 60, 10, 1}, -1},
        {{2, 0, 0, 0, 0}, -1},
        {{2, 45, 60, 10, 0}, -1},
        {{3, 0, 0, 0, 0}, -1},       // a mode no preset has
        {{-1, 0, 0, 0, 0}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editing::AgitationPresetIndex(c.Plan), c.Expected) << c.Plan.Mode << " " << c.Plan.InitSec;
}

// ParseAgitationField gives whole seconds, or -1 when the text can't be read. Blank text counts as
// 0, "1:00" reads as minutes and seconds, and "s" and "min" suffixes are accepted. "00" is refused
// although "0" is not, and a value too large for the field gives -1 rather than wrapping.
TEST(AgitationHelpers, FieldTexts)
{
    struct Case {
        const char* Text;
        int64_t Seconds;
    };
    const Case cases[] = {
        {"", 0},     {"   ", 0},   {"0", 0},     {" 0 ", 0},   {"10", 10},   {"30s", 30},
        {"1:00", 60}, {"0:00", 0}, {"00", -1},   {"abc", -1},  {"2min", 120},
        {"99999999999", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editing::ParseAgitationField(QString::fromUtf8(c.Text)), c.Seconds) << c.Text;
}

// ReadAgitationFieldTexts returns 1 only when every text is readable. It still fills the plan when
// one text is refused: the "00" burst row returns 0 yet keeps period 60 and duration 10. In modes
// 0 and 1 every number comes back zero, but a bad text in a disabled field still makes the result
// 0. ValidateAgitationPlan returns an empty string or one of the three messages. For example,
// duration 59 with period "1:00" passes, while 60 against 60 gives tooLong.
TEST(AgitationHelpers, DialogFieldsReadAndChecked)
{
    const QString regular = QStringLiteral("Pour une agitation régulière, indiquez à la fois la durée et la période.");
    const QString noPhase =
        QStringLiteral("Indiquez au moins une phase d'agitation (au début, régulière ou à mi-parcours).");
    const QString tooLong = QStringLiteral("La durée de chaque agitation doit être inférieure à la période.");
    struct Case {
        int64_t Mode;
        const char* Burst;
        const char* Agitation;
        const char* Period;
        const char* Mid;
        int Readable;
        AgitationPlan Expected;
        QString Message;
    };
    const Case cases[] = {
        {2, "30s", "", "", "", 1, {2, 30, 0, 0, 0}, {}},
        {2, "", "10", "", "", 1, {2, 0, 0, 10, 0}, regular},
        {2, "", "", "60", "", 1, {2, 0, 60, 0, 0}, regular},
        {2, "", "60", "60", "", 1, {2, 0, 60, 60, 0}, tooLong},
        {2, "", "59", "1:00", "", 1, {2, 0, 60, 59, 0}, {}},
        {2, "", "", "", "", 1, {2, 0, 0, 0, 0}, noPhase},
        {2, "0", "0", "0:00", "0", 1, {2, 0, 0, 0, 0}, noPhase},
        {2, "00", "10", "60", "", 0, {2, 0, 60, 10, 0}, {}},
        {2, "60", "10", "60", "10", 1, {2, 60, 60, 10, 10}, {}},
        {1, "abc", "", "", "", 0, {1, 0, 0, 0, 0}, {}},   // a disabled field still refuses OK
        {1, "30", "10", "60", "", 1, {1, 0, 0, 0, 0}, {}},
        {0, "30", "", "", "", 1, {0, 0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        // Starting at 9 shows that every field is written, including the ones the mode zeroes.
        AgitationPlan plan{9, 9, 9, 9, 9};
        EXPECT_EQ(editing::ReadAgitationFieldTexts(c.Mode, QString::fromUtf8(c.Burst), QString::fromUtf8(c.Agitation),
                                                   QString::fromUtf8(c.Period), QString::fromUtf8(c.Mid), plan),
                  c.Readable)
            << c.Burst << "|" << c.Agitation << "|" << c.Period;
        EXPECT_EQ(plan.Mode, c.Expected.Mode);
        EXPECT_EQ(plan.InitSec, c.Expected.InitSec) << c.Burst;
        EXPECT_EQ(plan.EverySec, c.Expected.EverySec) << c.Period;
        EXPECT_EQ(plan.DurSec, c.Expected.DurSec) << c.Agitation;
        EXPECT_EQ(plan.MidSec, c.Expected.MidSec) << c.Mid;
        // Validation also runs on plans whose texts were refused, so it judges the numbers that
        // were read.
        EXPECT_EQ(editing::ValidateAgitationPlan(plan), c.Message) << c.Burst << "|" << c.Agitation << "|" << c.Period;
    }
}

} // namespace
