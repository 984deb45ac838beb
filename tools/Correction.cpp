/*
 * Corrects a published development time for the real conditions. ComputeCorrection multiplies the
 * base time by a temperature, dilution, agitation, push/pull and manual factor, each 1 where it
 * does not apply, then rounds the product and collects French notes for the user. For the dilution
 * factor, a published time for the target dilution comes first, then an exponent learnt from
 * sibling rows, then the developer's generic exponent. FillPublishedTimeAndSiblingExponent must
 * fill the input before ComputeCorrection, which never looks at the siblings itself.
 */
#include "tools/Correction.h"

#include <cmath>

#include "tools/Calculations.h"

namespace tools {

namespace {

// Ceiling for a learnt exponent: a pair of rows giving 1.8 is used as 1.5. A sibling-free result
// of -1 is below it and passes through.
constexpr double kMaxDilutionExponent = 1.5;
// Ratios closer than this count as one dilution. The pair formula would otherwise divide by the
// logarithm of a ratio near 1, which is near 0.
constexpr double kSameRatio = 0.0001;
// Outside 18 to 24 °C the temperature correction is only flagged as less reliable, never refused.
constexpr double kLowReliableTempC = 18;
constexpr double kHighReliableTempC = 24;
constexpr double kHydroquinoneTempC = 16;
// 300 s is 5 min: a corrected time above 0 and below this gets a warning note.
constexpr int64_t kShortDevelopmentSec = 300;

// Trimmed and lower-cased, so " Stock" and "stock" compare equal, both for the same-dilution test
// and for matching sibling rows.
QString NormalisedDilution(const QString& dilution)
{
    return dilution.trimmed().toLower();
}

} // namespace

void AppendCorrectionNote(CorrectionResult& result, const QString& note)
{
    result.Notes += note;
    result.Notes += QLatin1Char('\n');
}

// No rotary gives 1. Rotary after a long prewash also gives 1 and keeps the manual time. Plain
// rotary gives the developer's reduction, e.g. 0.85 for a time 15 % shorter.
double AgitationFactor(int rotary, int longPrewash, double rotaryReduction)
{
    if (rotary == 0)
        return 1.0;
    return longPrewash != 0 ? 1.0 : rotaryReduction;
}

// Example: base 300 s at ratio 2, row 480 s at ratio 4 gives ln(1.6) / ln(2) ≈ 0.678. The !(x > 0)
// form also rejects NaN. A negative result is possible when time falls as dilution rises, and
// callers discard it.
double DilutionExponentFromPair(int64_t baseSec, double baseRatio, int64_t rowSec, double rowRatio)
{
    if (baseSec <= 0 || rowSec <= 0 || !(baseRatio > 0) || !(rowRatio > 0))
        return -1;
    if (std::fabs(rowRatio - baseRatio) < kSameRatio)
        return -1;
    return std::log(static_cast<double>(rowSec) / static_cast<double>(baseSec)) / std::log(rowRatio / baseRatio);
}

double EstimateDilutionExponent(const storage::DevTimeRow& base, const std::vector<storage::DevTimeRow>& siblings,
                                double targetRatio)
{
    const double baseRatio = storage::DilutionFactor(base.Dilution);
    if (!(baseRatio > 0) || !(targetRatio > 0))
        return -1;
    // -1 until a usable pair is found. The starting distance is large, so the first finite
    // distance wins.
    double best = -1;
    double bestDistance = 1000000;
    for (const storage::DevTimeRow& row : siblings) {
        // Rows whose dilution carries a tag in brackets were computed by the program, not
        // published: learning from them would feed corrections back into corrections.
        if (row.Dilution.contains(QLatin1Char('(')))
            continue;
        const double ratio = storage::DilutionFactor(row.Dilution);
        // Skips unreadable dilutions and any row at the base's own ratio, which could yield no
        // exponent.
        if (!(ratio > 0) || !(std::fabs(ratio - baseRatio) > kSameRatio))
            continue;
        // Distance in log space: a row at twice the target ratio and one at half of it are equally
        // near.
        const double distance = std::fabs(std::log(ratio / targetRatio));
        if (distance < bestDistance) {
            // Only a pair giving an exponent of 0 or more takes the lead. A nearer row with a
            // negative exponent leaves bestDistance alone, so a farther row can still win.
            const double e = DilutionExponentFromPair(base.DurationSec, baseRatio, row.DurationSec, ratio);
            if (e >= 0) {
                best = e;
                bestDistance = distance;
            }
        }
    }
    return best > kMaxDilutionExponent ? kMaxDilutionExponent : best;
}

void FillPublishedTimeAndSiblingExponent(CorrectionInput& input, const storage::DevTimeRow& base,
                                         const std::vector<storage::DevTimeRow>& siblings)
{
    // Reset first, so an input reused for another dilution keeps no stale time. The loop never
    // breaks, so the last matching sibling wins.
    input.PublishedSec = 0;
    const QString wanted = NormalisedDilution(input.Dilution);
    for (const storage::DevTimeRow& row : siblings) {
        if (NormalisedDilution(row.Dilution) == wanted)
            input.PublishedSec = row.DurationSec;
    }
    input.SiblingExponent = EstimateDilutionExponent(base, siblings, storage::DilutionFactor(input.Dilution));
}

void ComputeCorrection(const CorrectionInput& input, CorrectionResult& result)
{
    const storage::DeveloperCoefficients& c = input.Coeffs;
    const double baseRatio = storage::DilutionFactor(input.BaseDilution);
    const double targetRatio = storage::DilutionFactor(input.Dilution);
    const bool sameDilution = NormalisedDilution(input.BaseDilution) == NormalisedDilution(input.Dilution);
    // Zero, negative or NaN manual factors act as 1.
    const double m = input.ManualFactor > 0 ? input.ManualFactor : 1.0;
    const bool automatic = c.AutoCorr != 0;
    result.Notes.clear();

    result.TempFactor = automatic ? TemperatureFactor(input.BaseTempC, input.TempC, c.TempCoeffPct) : 1.0;

    // The order of the branches is the order of preference. Example for the published branch: 900
    // s published against a 600 s base gives 1.5.
    if (sameDilution) {
        result.DilutionFactor = 1;
    } else if (input.PublishedSec > 0 && input.BaseSec > 0) {
        // A published time for the target dilution beats any estimate, even without
        // automatic corrections.
        result.DilutionFactor = static_cast<double>(input.PublishedSec) / static_cast<double>(input.BaseSec);
    } else if (!automatic) {
        result.DilutionFactor = 1;
    } else if (!(baseRatio > 0) || !(targetRatio > 0)) {
        result.DilutionFactor = 1;
        // The note names the dilution formats the parser accepts.
        AppendCorrectionNote(result, QStringLiteral("Dilution non reconnue (formats : Stock, 1+1, 1+25, 1:50) : aucune correction de dilution appliquée."));
    } else {
        double e = input.SiblingExponent;
        // -1 from the siblings, or NaN, falls back to the developer's generic exponent, and the
        // user is told so.
        if (!(e >= 0)) {
            e = c.DilutionExponent;
            AppendCorrectionNote(result, QStringLiteral("Dilution estimée avec un exposant générique (")
                                             + QString::number(e, 'f', 2)
                                             + QStringLiteral(") : le temps réel dépend du révélateur. Ajoutez le temps publié pour cette dilution si vous le connaissez."));
        }
        // Example: target ratio twice the base ratio with exponent 0.76 gives 2^0.76 ≈ 1.69.
        result.DilutionFactor = std::pow(targetRatio / baseRatio, e);
    }

    if (automatic) {
        result.AgitationFactor = AgitationFactor(input.Rotary, input.LongPrewash, c.RotaryReduction);
        result.PushPullFactor = PushPullFactor(input.PushPullStops, c.PushFactor, c.PullFactor);
    } else {
        result.AgitationFactor = 1;
        result.PushPullFactor = 1;
        AppendCorrectionNote(result, QStringLiteral("Corrections automatiques désactivées pour ce révélateur : seuls le temps publié pour la dilution et le facteur manuel agissent."));
    }

    result.ManualFactor = m;

    // Example: 600 s × 1 × 1.5 × 0.85 × 1 × 1 = 765 s.
    const double x = static_cast<double>(input.BaseSec) * result.TempFactor * result.DilutionFactor
        * result.AgitationFactor * result.PushPullFactor * m;
    // An infinite product either way (a factor of -inf from a stored coefficient) is no time at
    // all, not the shortest one.
    result.ResultSec = std::isfinite(x) ? RoundedDurationSeconds(x) : 0;

    if (automatic && (input.TempC < kLowReliableTempC || input.TempC > kHighReliableTempC)) {
        AppendCorrectionNote(result, QStringLiteral("Température hors de ") + QString::number(kLowReliableTempC)
                                         + QStringLiteral("-") + QString::number(kHighReliableTempC)
                                         + QStringLiteral(" °C : correction moins fiable (l'abaque Ilford s'arrête à 18 °C)."));
    }
    // Applies under 16 °C, on top of the out-of-range note from 18 °C down.
    if (automatic && input.TempC < kHydroquinoneTempC) {
        AppendCorrectionNote(result, QStringLiteral("Sous environ 16 °C, l'hydroquinone perd fortement en activité (retours de praticiens) : le temps réel peut être plus long que calculé."));
    }
    // A refused time (0) is not a short one.
    if (result.ResultSec > 0 && result.ResultSec < kShortDevelopmentSec) {
        AppendCorrectionNote(result, QStringLiteral("Temps inférieur à 5 min : risque de développement irrégulier (recommandation Ilford)."));
    }
    // The two notes match the two rotary outcomes of AgitationFactor: reduced, or kept with a long
    // prewash.
    if (automatic && input.Rotary != 0) {
        if (input.LongPrewash == 0) {
            AppendCorrectionNote(result, QStringLiteral("Agitation rotative : réduction indicative. Ilford : jusqu'à 15 % sans prérinçage ; Jobo : environ 15 %, de -25 % à +10 % selon le film et le révélateur. À valider par un essai."));
        } else {
            AppendCorrectionNote(result, QStringLiteral("Prémouillage de 5 min en rotatif : Jobo conseille de garder le temps manuel, mais Ilford déconseille le prérinçage (risque d'irrégularité). Deux méthodes : gardez celle que vous avez validée par un essai."));
        }
    }
    // Presets 3 to 5 never change the time, and their notes appear even with automatic corrections
    // off.
    if (input.AgitationPreset == 3) {
        AppendCorrectionNote(result, QStringLiteral("Agitation espacée : le développement est un peu moins actif qu'en agitation manuelle classique. Le temps n'est PAS modifié : à valider par un essai (ou utilisez le facteur manuel)."));
    }
    if (input.AgitationPreset == 4 || input.AgitationPreset == 5) {
        AppendCorrectionNote(result, QStringLiteral("Semi-stand / stand : les temps publiés sont nettement plus longs (dilutions fortes) et ne se déduisent pas par un simple facteur. Le temps n'est PAS modifié : saisissez le temps publié pour cette méthode (facteur manuel ou ligne dédiée)."));
    }
    if (automatic && input.PushPullStops != 0) {
        AppendCorrectionNote(result, QStringLiteral("Poussée / retrait : facteur générique. Selon la pellicule, l'écart réel varie beaucoup : les temps publiés pour votre pellicule font foi."));
    }
}

QString UncomputableTimeText()
{
    return QStringLiteral("Temps incalculable : vérifiez la dilution et les coefficients.");
}

} // namespace tools
