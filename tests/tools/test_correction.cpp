/*
 * Checks ComputeCorrection, which multiplies a base time by temperature, dilution, agitation,
 * push/pull and manual factors, rounds the result, and writes a note text. Also checks the helpers
 * it relies on: AgitationFactor, AppendCorrectionNote, DilutionExponentFromPair,
 * EstimateDilutionExponent and FillPublishedTimeAndSiblingExponent. Inputs start from
 * WorkedExample or Plain and are changed per case; Compute wraps the out-parameter call in a fresh
 * result. Expected notes are the full French texts compared exactly and in order, so any change to
 * a note's wording or place in the computation must be matched in these constants. The PrintTo
 * defined here also serves test_compact_list.cpp.
 */
#include "tools/Correction.h"

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>

// Readable failure messages for texts.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Each constant must equal, character for character, a note ComputeCorrection writes.
const QString kNoteUnknownDilution = QStringLiteral("Dilution non reconnue (formats : Stock, 1+1, 1+25, 1:50) : aucune correction de dilution appliquée.");
// The generic-exponent note is split in two so the exponent, shown with two decimals, can be
// placed between the halves.
const QString kNoteGenericExponentStart = QStringLiteral("Dilution estimée avec un exposant générique (");
const QString kNoteGenericExponentEnd = QStringLiteral(") : le temps réel dépend du révélateur. Ajoutez le temps publié pour cette dilution si vous le connaissez.");
const QString kNoteAutoOff = QStringLiteral("Corrections automatiques désactivées pour ce révélateur : seuls le temps publié pour la dilution et le facteur manuel agissent.");
const QString kNoteTempRange = QStringLiteral("Température hors de 18-24 °C : correction moins fiable (l'abaque Ilford s'arrête à 18 °C).");
const QString kNoteBelow16 = QStringLiteral("Sous environ 16 °C, l'hydroquinone perd fortement en activité (retours de praticiens) : le temps réel peut être plus long que calculé.");
const QString kNoteShort = QStringLiteral("Temps inférieur à 5 min : risque de développement irrégulier (recommandation Ilford).");
const QString kNoteRotary = QStringLiteral("Agitation rotative : réduction indicative. Ilford : jusqu'à 15 % sans prérinçage ; Jobo : environ 15 %, de -25 % à +10 % selon le film et le révélateur. À valider par un essai.");
const QString kNotePresoak = QStringLiteral("Prémouillage de 5 min en rotatif : Jobo conseille de garder le temps manuel, mais Ilford déconseille le prérinçage (risque d'irrégularité). Deux méthodes : gardez celle que vous avez validée par un essai.");
const QString kNoteSpaced = QStringLiteral("Agitation espacée : le développement est un peu moins actif qu'en agitation manuelle classique. Le temps n'est PAS modifié : à valider par un essai (ou utilisez le facteur manuel).");
const QString kNoteStand = QStringLiteral("Semi-stand / stand : les temps publiés sont nettement plus longs (dilutions fortes) et ne se déduisent pas par un simple facteur. Le temps n'est PAS modifié : saisissez le temps publié pour cette méthode (facteur manuel ou ligne dédiée).");
const QString kNotePushPull = QStringLiteral("Poussée / retrait : facteur générique. Selon la pellicule, l'écart réel varie beaucoup : les temps publiés pour votre pellicule font foi.");

QString GenericExponentNote(const char* exponent)
{
    // For example, "0.76" gives start + "0.76" + end.
    return kNoteGenericExponentStart + QString::fromLatin1(exponent) + kNoteGenericExponentEnd;
}

// Every note, including the last, ends with a line feed, the format AppendCorrectionNote produces;
// an empty list gives the empty text.
QString Notes(const QStringList& notes)
{
    QString text;
    for (const QString& note : notes)
        text += note + QLatin1Char('\n');
    return text;
}

// The worked example: 390 s at 20 °C in 1+1, developed at 22 °C in 1+3, rotary without a long
// pre-soak, pushed one stop, default coefficients with automatic corrections.
tools::CorrectionInput WorkedExample()
{
    tools::CorrectionInput in;
    in.BaseSec = 390;
    in.BaseTempC = 20;
    in.TempC = 22;
    in.BaseDilution = QStringLiteral("1+1");
    in.Dilution = QStringLiteral("1+3");
    // Rotary with preset 2 and no long pre-soak, which is the combination that applies the rotary
    // reduction and its note.
    in.Rotary = 1;
    in.LongPrewash = 0;
    in.PushPullStops = 1;
    in.ManualFactor = 1;
    in.AgitationPreset = 2;
    in.PublishedSec = 0;
    // A published time of 0 and a sibling exponent of -1 mean neither is known, so the dilution
    // falls back to the generic exponent and its note.
    in.SiblingExponent = -1;
    // As the expectations below show: 7 % per degree, 0.85 for rotary agitation, 1.23 per stop
    // pushed, 0.8 per stop pulled, a dilution exponent of 0.76, and automatic corrections on.
    in.Coeffs = storage::DeveloperCoefficients{7, 0.85, 1.23, 0.8, 0.76, 1, 0, 0};
    return in;
}

// Nothing to correct: same dilution and temperature, inversions, no push.
tools::CorrectionInput Plain(int64_t baseSec = 450)
{
    tools::CorrectionInput in;
    in.BaseSec = baseSec;
    in.BaseTempC = 20;
    // Equal temperatures and equal dilutions with preset 1 leave every factor at 1, as
    // ExpectUncorrected requires.
    in.TempC = 20;
    in.BaseDilution = QStringLiteral("Stock");
    in.Dilution = QStringLiteral("Stock");
    in.AgitationPreset = 1;
    return in;
}

tools::CorrectionResult Compute(const tools::CorrectionInput& in)
{
    tools::CorrectionResult r;
    tools::ComputeCorrection(in, r);
    return r;
}

TEST(ComputeCorrection, WorkedExample)
{
    const tools::CorrectionResult r = Compute(WorkedExample());
    // Two degrees warmer at 7 % per degree gives 0.93 squared, 0.8649.
    EXPECT_NEAR(r.TempFactor, 0.8649, 1e-12);
    // 1+1 is ratio 2 and 1+3 is ratio 4, so the factor is (4 / 2) raised to 0.76, which is
    // 1.69349.
    EXPECT_NEAR(r.DilutionFactor, 1.69349, 1e-5);
    EXPECT_DOUBLE_EQ(r.DilutionFactor, std::pow(2.0, 0.76));
    EXPECT_DOUBLE_EQ(r.AgitationFactor, 0.85);
    EXPECT_DOUBLE_EQ(r.PushPullFactor, 1.23);
    EXPECT_DOUBLE_EQ(r.ManualFactor, 1);
    // 390 × 0.8649 × 1.69349 × 0.85 × 1.23 × 1 ≈ 597.2, rounded to 597.
    EXPECT_EQ(r.ResultSec, 597);
    // Notes come in the computation's order: dilution, then agitation, then push/pull.
    EXPECT_EQ(r.Notes, Notes({GenericExponentNote("0.76"), kNoteRotary, kNotePushPull}));
}

TEST(ComputeCorrection, WorkedExampleWithoutAutomaticCorrections)
{
    tools::CorrectionInput in = WorkedExample();
    // With automatic corrections off, every automatic factor is 1 and the result is the base time.
    // Only the auto-off note replaces the generic, rotary and push notes.
    in.Coeffs.AutoCorr = 0;
    const tools::CorrectionResult r = Compute(in);
    EXPECT_EQ(r.TempFactor, 1);
    EXPECT_EQ(r.DilutionFactor, 1);
    EXPECT_EQ(r.AgitationFactor, 1);
    EXPECT_EQ(r.PushPullFactor, 1);
    EXPECT_EQ(r.ManualFactor, 1);
    EXPECT_EQ(r.ResultSec, 390);
    EXPECT_EQ(r.Notes, Notes({kNoteAutoOff}));
}

// The result of Plain(baseSec): the base time, every factor 1, no note.
void ExpectUncorrected(const tools::CorrectionResult& r, int64_t baseSec)
{
    EXPECT_EQ(r.ResultSec, baseSec);
    EXPECT_EQ(r.TempFactor, 1);
    EXPECT_EQ(r.DilutionFactor, 1);
    EXPECT_EQ(r.AgitationFactor, 1);
    EXPECT_EQ(r.PushPullFactor, 1);
    EXPECT_EQ(r.ManualFactor, 1);
    EXPECT_TRUE(r.Notes.isEmpty());
}

TEST(ComputeCorrection, NothingToCorrectGivesTheBaseTimeAndNoNotes)
{
    ExpectUncorrected(Compute(Plain(450)), 450);
}

TEST(ComputeCorrection, EveryFieldIsRewrittenOnEveryCall)
{
    // Every field starts with a stale value, and a full computation runs first. The plain call
    // must then overwrite all of them and must not append to earlier notes.
    tools::CorrectionResult r;
    r.ResultSec = 12345;
    r.TempFactor = r.DilutionFactor = r.AgitationFactor = r.PushPullFactor = r.ManualFactor = 9;
    r.Notes = QStringLiteral("left over\n");
    tools::ComputeCorrection(WorkedExample(), r);
    tools::ComputeCorrection(Plain(450), r);
    ExpectUncorrected(r, 450);
}

TEST(ComputeCorrection, DilutionRules)
{
    struct Case {
        const char* Name;
        const char16_t* BaseDilution;
        const char16_t* Dilution;
        int64_t BaseSec;
        int64_t PublishedSec;
        double SiblingExponent;
        int AutoCorr;
        double ExpectedFactor;
        QStringList ExpectedNotes;
    };
    // Seen from the cases: equal dilutions (after trimming and ignoring case) give 1 even when a
    // published time exists. Otherwise a usable published time gives published / base, for example
    // 540 / 360 = 1.5, even with automatic corrections off or an unreadable dilution. An
    // unreadable side gives 1 with a note. A sibling exponent of 0 or more replaces the generic
    // exponent and needs no note.
    const Case cases[] = {
        {"same dilution, spaces and case aside", u"Stock", u"  STOCK ", 360, 999, -1, 1, 1, {}},
        {"same dilution without automatic corrections", u"1+1", u"1+1", 360, 999, -1, 0, 1, {kNoteAutoOff}},
        {"published time", u"Stock", u"1+1", 360, 540, -1, 1, 1.5, {}},
        {"published time without automatic corrections", u"Stock", u"1+1", 360, 540, -1, 0, 1.5, {kNoteAutoOff}},
        {"published time beats an unreadable dilution", u"Stock", u"xyz", 360, 540, -1, 1, 1.5, {}},
        {"unreadable target", u"1+1", u"xyz", 360, 0, -1, 1, 1, {kNoteUnknownDilution}},
        {"unreadable target without automatic corrections", u"1+1", u"xyz", 360, 0, -1, 0, 1, {kNoteAutoOff}},
        {"unreadable base", u"???", u"1+1", 360, 0, -1, 1, 1, {kNoteUnknownDilution}},
        {"empty target", u"1+1", u"", 360, 0, -1, 1, 1, {kNoteUnknownDilution}},
        {"sibling exponent", u"1+1", u"1+3", 360, 0, 0.5, 1, std::sqrt(2.0), {}},
        {"sibling exponent 0", u"1+1", u"1+3", 360, 0, 0, 1, 1, {}},
        {"generic exponent", u"1+1", u"1+3", 360, 0, -1, 1, std::pow(2.0, 0.76), {GenericExponentNote("0.76")}},
        {"published time ignored when the base is 0", u"Stock", u"1+1", 0, 540, -1, 1, std::pow(2.0, 0.76),
         {GenericExponentNote("0.76"), kNoteShort}},
        {"weaker dilution than the base", u"1+3", u"1+1", 720, 0, -1, 1, std::pow(0.5, 0.76), {GenericExponentNote("0.76")}},
    };
    for (const auto& c : cases) {
        // Starting from Plain keeps temperature and agitation neutral, so only dilution notes can
        // appear.
        tools::CorrectionInput in = Plain(c.BaseSec);
        in.BaseDilution = QString::fromUtf16(c.BaseDilution);
        in.Dilution = QString::fromUtf16(c.Dilution);
        in.PublishedSec = c.PublishedSec;
        in.SiblingExponent = c.SiblingExponent;
        in.Coeffs.AutoCorr = c.AutoCorr;
        const tools::CorrectionResult r = Compute(in);
        EXPECT_DOUBLE_EQ(r.DilutionFactor, c.ExpectedFactor) << c.Name;
        EXPECT_EQ(r.Notes, Notes(c.ExpectedNotes)) << c.Name;
    }
}

TEST(ComputeCorrection, GenericExponentNoteShowsTwoDecimals)
{
    tools::CorrectionInput in = WorkedExample();
    // Rotary, push and temperature are made neutral so the generic-exponent note is the only one
    // left.
    in.Rotary = 0;
    in.PushPullStops = 0;
    in.TempC = 20;
    // The exponent is shown with exactly two decimals, rounded: 0.666 shows as "0.67".
    for (const auto& [exponent, shown] : {std::pair{0.7, "0.70"}, std::pair{1.0, "1.00"}, std::pair{0.666, "0.67"}}) {
        in.Coeffs.DilutionExponent = exponent;
        EXPECT_EQ(Compute(in).Notes, Notes({GenericExponentNote(shown)}));
    }
}

TEST(ComputeCorrection, EachNoteAppearsUnderItsConditionInOrder)
{
    struct Case {
        const char* Name;
        std::function<void(tools::CorrectionInput&)> Change;
        QStringList ExpectedNotes;
    };
    // The cases show the thresholds. 18 and 24 °C are inside the range. 16 °C is outside it but
    // not below 16, so only 15 °C adds the second note. A time of 299 s is short, 300 s is not.
    // With automatic corrections off, the short, spaced and stand notes still appear but the
    // temperature, rotary, pre-soak and push notes do not. Preset 6 writes nothing.
    const Case cases[] = {
        {"exactly 18 °C", [](auto& in) { in.TempC = 18; }, {}},
        {"exactly 24 °C", [](auto& in) { in.TempC = 24; }, {}},
        {"17.9 °C", [](auto& in) { in.TempC = 17.9; }, {kNoteTempRange}},
        {"24.1 °C", [](auto& in) { in.TempC = 24.1; }, {kNoteTempRange}},
        {"16 °C", [](auto& in) { in.TempC = 16; }, {kNoteTempRange}},
        {"15 °C", [](auto& in) { in.TempC = 15; }, {kNoteTempRange, kNoteBelow16}},
        {"15 °C without automatic corrections",
         [](auto& in) { in.TempC = 15; in.Coeffs.AutoCorr = 0; }, {kNoteAutoOff}},
        {"299 s", [](auto& in) { in.BaseSec = 299; }, {kNoteShort}},
        {"300 s", [](auto& in) { in.BaseSec = 300; }, {}},
        {"base 0", [](auto& in) { in.BaseSec = 0; }, {kNoteShort}},
        {"short without automatic corrections",
         [](auto& in) { in.BaseSec = 200; in.Coeffs.AutoCorr = 0; }, {kNoteAutoOff, kNoteShort}},
        {"rotary", [](auto& in) { in.Rotary = 1; in.AgitationPreset = 2; }, {kNoteRotary}},
        {"rotary after a long pre-soak",
         [](auto& in) { in.Rotary = 1; in.LongPrewash = 1; in.AgitationPreset = 2; }, {kNotePresoak}},
        {"rotary without automatic corrections",
         [](auto& in) { in.Rotary = 1; in.AgitationPreset = 2; in.Coeffs.AutoCorr = 0; }, {kNoteAutoOff}},
        {"long pre-soak without rotary", [](auto& in) { in.LongPrewash = 1; }, {}},
        {"spaced", [](auto& in) { in.AgitationPreset = 3; }, {kNoteSpaced}},
        {"spaced without automatic corrections",
         [](auto& in) { in.AgitationPreset = 3; in.Coeffs.AutoCorr = 0; }, {kNoteAutoOff, kNoteSpaced}},
        {"semi-stand", [](auto& in) { in.AgitationPreset = 4; }, {kNoteStand}},
        {"stand", [](auto& in) { in.AgitationPreset = 5; }, {kNoteStand}},
        {"stand without automatic corrections",
         [](auto& in) { in.AgitationPreset = 5; in.Coeffs.AutoCorr = 0; }, {kNoteAutoOff, kNoteStand}},
        {"unknown preset", [](auto& in) { in.AgitationPreset = 6; }, {}},
        {"pull", [](auto& in) { in.PushPullStops = -1; }, {kNotePushPull}},
        {"push without automatic corrections",
         [](auto& in) { in.PushPullStops = 2; in.Coeffs.AutoCorr = 0; }, {kNoteAutoOff}},
        {"everything at once",
         [](auto& in) {
             in.BaseSec = 80;
             in.BaseDilution = QStringLiteral("1+1");
             in.Dilution = QStringLiteral("1+3");
             in.TempC = 15;
             in.Rotary = 1;
             in.LongPrewash = 1;
             in.AgitationPreset = 4;
             in.PushPullStops = 1;
         },
         {GenericExponentNote("0.76"), kNoteTempRange, kNoteBelow16, kNoteShort, kNotePresoak, kNoteStand, kNotePushPull}},
        {"everything at once, unreadable dilution",
         [](auto& in) {
             in.BaseSec = 80;
             in.Dilution = QStringLiteral("?");
             in.TempC = 30;
             in.Rotary = 1;
             in.AgitationPreset = 3;
             in.PushPullStops = -1;
         },
         {kNoteUnknownDilution, kNoteTempRange, kNoteShort, kNoteRotary, kNoteSpaced, kNotePushPull}},
    };
    for (const auto& c : cases) {
        tools::CorrectionInput in = Plain(450);
        c.Change(in);
        EXPECT_EQ(Compute(in).Notes, Notes(c.ExpectedNotes)) << c.Name;
    }
}

TEST(ComputeCorrection, AgitationAndPushPullFactors)
{
    tools::CorrectionInput in = Plain(400);
    in.Rotary = 1;
    EXPECT_DOUBLE_EQ(Compute(in).AgitationFactor, 0.85);
    // 400 × 0.85 = 340; a long pre-soak then cancels the reduction back to 1.
    EXPECT_EQ(Compute(in).ResultSec, 340);
    in.LongPrewash = 1;
    EXPECT_DOUBLE_EQ(Compute(in).AgitationFactor, 1);
    in.Rotary = 0;
    in.PushPullStops = -2;
    // Two stops pulled at 0.8 per stop gives 0.64, and 400 × 0.64 = 256.
    EXPECT_DOUBLE_EQ(Compute(in).PushPullFactor, 0.64);
    EXPECT_EQ(Compute(in).ResultSec, 256);
    // Spaced, semi-stand and stand change no factor.
    for (int preset : {3, 4, 5}) {
        tools::CorrectionInput p = Plain(400);
        p.AgitationPreset = preset;
        const tools::CorrectionResult r = Compute(p);
        EXPECT_EQ(r.ResultSec, 400) << preset;
        EXPECT_EQ(r.AgitationFactor, 1) << preset;
    }
}

TEST(ComputeCorrection, ManualFactorNotAboveZeroCountsAsOne)
{
    struct Case {
        double Typed;
        double Applied;
        int64_t Seconds;
    };
    // Zero, negative and NaN manual factors are all applied as 1; positive ones apply as typed,
    // for example 400 × 1.1 = 440.
    const Case cases[] = {
        {0, 1, 400}, {-2, 1, 400}, {std::numeric_limits<double>::quiet_NaN(), 1, 400}, {1.1, 1.1, 440}, {0.5, 0.5, 200},
    };
    for (const auto& c : cases) {
        tools::CorrectionInput in = Plain(400);
        in.ManualFactor = c.Typed;
        const tools::CorrectionResult r = Compute(in);
        EXPECT_DOUBLE_EQ(r.ManualFactor, c.Applied) << c.Typed;
        EXPECT_EQ(r.ResultSec, c.Seconds) << c.Typed;
    }
    // Also without automatic corrections, where it is the only factor left.
    tools::CorrectionInput in = WorkedExample();
    in.Coeffs.AutoCorr = 0;
    in.ManualFactor = 1.5;
    // Only the manual factor acts: 390 × 1.5 = 585.
    EXPECT_EQ(Compute(in).ResultSec, 585);
}

TEST(ComputeCorrection, RoundsHalfAwayFromZeroAndKeepsAtLeastOneSecond)
{
    tools::CorrectionInput in = Plain(1);
    // 1 × 100.5 = 100.5 rounds up to 101, while 100.49 rounds down to 100.
    in.ManualFactor = 100.5;
    EXPECT_EQ(Compute(in).ResultSec, 101);
    in.ManualFactor = 100.49;
    EXPECT_EQ(Compute(in).ResultSec, 100);
    in.ManualFactor = 0.4;
    // 0.4 would round to 0, but the result is raised to the minimum of 1 second.
    EXPECT_EQ(Compute(in).ResultSec, 1);
    in.BaseSec = -100;   // a negative base cannot give a negative time
    in.ManualFactor = 1;
    EXPECT_EQ(Compute(in).ResultSec, 1);
}

TEST(ComputeCorrection, HugeAndNonNumericInputsGiveADefinedResult)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* Name;
        std::function<void(tools::CorrectionInput&)> Change;
        int64_t ExpectedSec;
    };
    // A result of 0 marks a refused time: too large for 32 bits, infinite or NaN, as with a colder
    // bath on the largest base, a pushed stop count of INT_MAX, or infinity times zero. Results
    // that fall to zero or below, such as the smallest 64-bit base, an infinitely warm bath,
    // INT_MIN stops or a negative rotary reduction, give 1.
    const Case cases[] = {
        {"largest 32-bit base", [](auto& in) { in.BaseSec = 2147483647; }, 2147483647},
        {"above the 32-bit range after correction", [](auto& in) { in.BaseSec = 2147483647; in.TempC = 10; }, 0},
        {"largest 64-bit base", [](auto& in) { in.BaseSec = std::numeric_limits<int64_t>::max(); }, 0},
        {"smallest 64-bit base", [](auto& in) { in.BaseSec = std::numeric_limits<int64_t>::min(); }, 1},
        {"infinite manual factor", [](auto& in) { in.ManualFactor = inf; }, 0},
        {"bath infinitely cold", [](auto& in) { in.TempC = -inf; }, 0},
        {"bath infinitely warm", [](auto& in) { in.TempC = inf; }, 1},
        {"bath temperature not a number", [](auto& in) { in.TempC = nan; }, 0},
        {"infinite coefficient times zero", [](auto& in) {
             in.TempC = -inf;
             in.Rotary = 1;
             in.Coeffs.RotaryReduction = 0;
         }, 0},
        {"percent per degree not a number", [](auto& in) { in.TempC = 22; in.Coeffs.TempCoeffPct = nan; }, 0},
        {"huge push factor", [](auto& in) { in.PushPullStops = 3; in.Coeffs.PushFactor = 1e200; }, 0},
        // A factor of -inf: no time at all, not the shortest one.
        {"huge negative push factor", [](auto& in) { in.PushPullStops = 3; in.Coeffs.PushFactor = -1e200; }, 0},
        {"most negative stop count", [](auto& in) { in.PushPullStops = INT_MIN; }, 1},
        {"largest stop count", [](auto& in) { in.PushPullStops = INT_MAX; }, 0},
        {"huge published time", [](auto& in) {
             in.Dilution = QStringLiteral("1+1");
             in.PublishedSec = std::numeric_limits<int64_t>::max();
         }, 0},
        {"huge dilution exponent", [](auto& in) {
             in.Dilution = QStringLiteral("1+1");
             in.Coeffs.DilutionExponent = 1e300;
         }, 0},
        {"negative rotary reduction", [](auto& in) { in.Rotary = 1; in.Coeffs.RotaryReduction = -0.85; }, 1},
    };
    for (const auto& c : cases) {
        tools::CorrectionInput in = Plain(450);
        c.Change(in);
        const tools::CorrectionResult r = Compute(in);
        EXPECT_EQ(r.ResultSec, c.ExpectedSec) << c.Name;
        // A refused time is not reported as a short one.
        if (r.ResultSec == 0) {
            EXPECT_FALSE(r.Notes.contains(kNoteShort)) << c.Name;
        }
        // A time comes only with factors that are numbers: the windows show them as they are.
        if (r.ResultSec > 0) {
            for (const double factor : {r.TempFactor, r.DilutionFactor, r.AgitationFactor, r.PushPullFactor,
                                        r.ManualFactor})
                EXPECT_TRUE(std::isfinite(factor)) << c.Name;
        }
    }
}

TEST(AgitationFactor, ReducesOnlyRotaryWithoutLongPresoak)
{
    // A nonzero rotary value without a long pre-soak returns the reduction as given, so 2 with 0.9
    // gives 0.9; every other combination gives 1.
    EXPECT_EQ(tools::AgitationFactor(0, 0, 0.85), 1);
    EXPECT_EQ(tools::AgitationFactor(0, 1, 0.85), 1);
    EXPECT_EQ(tools::AgitationFactor(1, 0, 0.85), 0.85);
    EXPECT_EQ(tools::AgitationFactor(1, 1, 0.85), 1);
    EXPECT_EQ(tools::AgitationFactor(2, 0, 0.9), 0.9);
}

TEST(AppendCorrectionNote, EndsEachNoteWithALineFeed)
{
    tools::CorrectionResult r;
    tools::AppendCorrectionNote(r, QStringLiteral("un"));
    tools::AppendCorrectionNote(r, QStringLiteral("deux"));
    // Each call appends the note followed by a line feed, with no separator between notes.
    EXPECT_EQ(r.Notes, QStringLiteral("un\ndeux\n"));
}

TEST(DilutionExponentFromPair, LinksTwoPublishedTimes)
{
    // The exponent is log(t2 / t1) / log(r2 / r1): log(600 / 390) / log(4 / 2) ≈ 0.6215.
    EXPECT_NEAR(tools::DilutionExponentFromPair(390, 2, 600, 4), 0.6215, 1e-4);
    EXPECT_DOUBLE_EQ(tools::DilutionExponentFromPair(390, 2, 600, 4), std::log(600.0 / 390.0) / std::log(2.0));
    EXPECT_DOUBLE_EQ(tools::DilutionExponentFromPair(100, 2, 100, 4), 0);
    // A negative exponent is returned here as it is; the caller decides whether to use it.
    EXPECT_LT(tools::DilutionExponentFromPair(200, 2, 100, 4), 0);
    // A time or ratio that is zero, negative or NaN gives -1, and so do ratios as close as 2 and
    // 2.00005.
    EXPECT_EQ(tools::DilutionExponentFromPair(0, 2, 600, 4), -1);
    EXPECT_EQ(tools::DilutionExponentFromPair(390, 2, 0, 4), -1);
    EXPECT_EQ(tools::DilutionExponentFromPair(390, 0, 600, 4), -1);
    EXPECT_EQ(tools::DilutionExponentFromPair(390, 2, 600, -4), -1);
    EXPECT_EQ(tools::DilutionExponentFromPair(390, 2, 600, 2.00005), -1);
    EXPECT_EQ(tools::DilutionExponentFromPair(390, std::numeric_limits<double>::quiet_NaN(), 600, 4), -1);
}

storage::DevTimeRow Row(const char16_t* dilution, int64_t seconds)
{
    // Every row shares developer, film, ISO and a 20 °C temperature, so only the dilution and the
    // time differ.
    storage::DevTimeRow row;
    row.Developer = QStringLiteral("Dev A");
    row.Film = QStringLiteral("Test 400");
    row.Dilution = QString::fromUtf16(dilution);
    row.Iso = QStringLiteral("400");
    row.TemperatureC = 20;
    row.DurationSec = seconds;
    return row;
}

TEST(EstimateDilutionExponent, LearnsFromTheNearestPublishedRow)
{
    const storage::DevTimeRow base = Row(u"1+1", 390);
    // The target ratio as a number; 5 is the ratio a 1+4 dilution parses to.
    const double oneInFour = 5;

    EXPECT_NEAR(tools::EstimateDilutionExponent(base, {Row(u"1+3", 600)}, oneInFour), 0.6215, 1e-4);
    // Capped at 1.5.
    EXPECT_EQ(tools::EstimateDilutionExponent(Row(u"1+1", 100), {Row(u"1+3", 492)}, oneInFour), 1.5);
    // A shorter time at a weaker dilution gives a negative exponent: not learnt.
    EXPECT_EQ(tools::EstimateDilutionExponent(base, {Row(u"1+3", 300)}, oneInFour), -1);
    // Rows tagged by the program are not published times.
    EXPECT_EQ(tools::EstimateDilutionExponent(base, {Row(u"1+3 (rotatif)", 600)}, oneInFour), -1);
    // A row with the base's own ratio teaches nothing.
    EXPECT_EQ(tools::EstimateDilutionExponent(base, {Row(u"1:1", 600)}, oneInFour), -1);
    // Unreadable rows, times and ratios.
    EXPECT_EQ(tools::EstimateDilutionExponent(base, {Row(u"xyz", 600), Row(u"1+3", 0)}, oneInFour), -1);
    EXPECT_EQ(tools::EstimateDilutionExponent(Row(u"???", 390), {Row(u"1+3", 600)}, oneInFour), -1);
    // A target ratio of 0 or NaN gives -1 even when the rows are readable.
    EXPECT_EQ(tools::EstimateDilutionExponent(base, {Row(u"1+3", 600)}, 0), -1);
    EXPECT_EQ(tools::EstimateDilutionExponent(base, {Row(u"1+3", 600)}, std::numeric_limits<double>::quiet_NaN()), -1);
    EXPECT_EQ(tools::EstimateDilutionExponent(base, {}, oneInFour), -1);
}

TEST(EstimateDilutionExponent, PrefersTheNearestRatioAndTheFirstOnATie)
{
    const storage::DevTimeRow base = Row(u"Stock", 300);
    const double e11 = std::log(420.0 / 300.0) / std::log(2.0);
    const double e17 = std::log(900.0 / 300.0) / std::log(8.0);
    const double e19 = std::log(1000.0 / 300.0) / std::log(10.0);

    // 1+1 (ratio 2) and 1+7 (ratio 8) lie at the same distance from ratio 4.
    EXPECT_DOUBLE_EQ(tools::EstimateDilutionExponent(base, {Row(u"1+1", 420), Row(u"1+7", 900)}, 4), e11);
    EXPECT_DOUBLE_EQ(tools::EstimateDilutionExponent(base, {Row(u"1+7", 900), Row(u"1+1", 420)}, 4), e17);
    // The nearest wins whatever its place.
    EXPECT_DOUBLE_EQ(tools::EstimateDilutionExponent(base, {Row(u"1+1", 420), Row(u"1+9", 1000)}, 10), e19);
    // A nearer row with a negative exponent leaves the farther one in play.
    EXPECT_DOUBLE_EQ(tools::EstimateDilutionExponent(base, {Row(u"1+1", 420), Row(u"1+9", 200)}, 10), e11);
    EXPECT_DOUBLE_EQ(tools::EstimateDilutionExponent(base, {Row(u"1+9", 200), Row(u"1+1", 420)}, 10), e11);
}

TEST(FillPublishedTimeAndSiblingExponent, TakesTheLastMatchingRowWithoutRegardToCase)
{
    const storage::DevTimeRow base = Row(u"1+1", 390);
    // Two rows match "STOCK" once trimmed and compared without case. The last of them, 310 s, must
    // replace the 123 already in the input.
    const std::vector<storage::DevTimeRow> siblings = {Row(u"1+3", 600), Row(u"stock", 300), Row(u" Stock ", 310)};

    tools::CorrectionInput in = WorkedExample();
    in.Dilution = QStringLiteral("STOCK");
    in.PublishedSec = 123;
    tools::FillPublishedTimeAndSiblingExponent(in, base, siblings);
    EXPECT_EQ(in.PublishedSec, 310);
    // Learnt from the first of the rows nearest to ratio 1.
    EXPECT_DOUBLE_EQ(in.SiblingExponent, std::log(300.0 / 390.0) / std::log(1.0 / 2.0));

    in.Dilution = QStringLiteral("1+4");
    tools::FillPublishedTimeAndSiblingExponent(in, base, siblings);
    // No row has 1+4, so the published time is reset to 0. Ratio 4 lies nearer to 5 than ratio 1
    // does, so the 1+3 row gives the exponent 0.6215.
    EXPECT_EQ(in.PublishedSec, 0);
    EXPECT_NEAR(in.SiblingExponent, 0.6215, 1e-4);

    // Filled input goes straight into the correction: the learnt exponent, no generic note.
    in.TempC = 20;
    in.Rotary = 0;
    in.PushPullStops = 0;
    const tools::CorrectionResult r = Compute(in);
    // The learnt exponent is applied from ratio 2 to ratio 5, and because it was learnt the
    // generic-exponent note is not written.
    EXPECT_DOUBLE_EQ(r.DilutionFactor, std::pow(5.0 / 2.0, in.SiblingExponent));
    EXPECT_TRUE(r.Notes.isEmpty());

    in.Dilution = QStringLiteral("xyz");
    // An unreadable target leaves nothing to match or learn from, so both fields return to 0 and
    // -1.
    tools::FillPublishedTimeAndSiblingExponent(in, base, siblings);
    EXPECT_EQ(in.PublishedSec, 0);
    EXPECT_EQ(in.SiblingExponent, -1);
}

} // namespace
