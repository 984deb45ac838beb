#pragma once
// Correction of a published development time for the real conditions of development:
// bath temperature, dilution, agitation, push or pull and a manual factor, with the
// developer's coefficients. Pure functions: no database, window or global.
#include <cstdint>
#include <vector>
#include <QString>

#include "storage/DevTimes.h"

namespace tools {

struct CorrectionInput {
    int64_t BaseSec = 0;          // published time of the base row
    double BaseTempC = 0;         // temperature of the base row
    double TempC = 0;             // actual bath temperature
    QString BaseDilution;         // dilution of the base row, as stored
    QString Dilution;             // dilution the user will use, trimmed
    int Rotary = 0;               // 1 for continuous rotary agitation
    int LongPrewash = 0;          // 1 for a pre-soak of 5 min or more before rotary development
    int PushPullStops = 0;        // positive push, negative pull
    double ManualFactor = 1;      // a value not above 0 counts as 1
    int AgitationPreset = 1;      // 1 inversions, 2 rotary, 3 spaced, 4 semi-stand, 5 stand
    int64_t PublishedSec = 0;     // published time for Dilution under the same conditions; 0 if unknown
    double SiblingExponent = -1;  // dilution exponent learnt from published rows; -1 if none
    storage::DeveloperCoefficients Coeffs;
};

struct CorrectionResult {
    // Corrected time, at least 1; 0 when it cannot be represented (not a number, infinite, or
    // above 2,147,483,647 s), so that callers keep it out of a duration. Every factor of a
    // result with a time is a number.
    int64_t ResultSec = 0;
    double TempFactor = 1;
    double DilutionFactor = 1;
    double AgitationFactor = 1;
    double PushPullFactor = 1;
    double ManualFactor = 1;      // as applied
    QString Notes;                // each note followed by "\n"
};

void ComputeCorrection(const CorrectionInput& input, CorrectionResult& result);
// What the correction window and the wizard show in place of a corrected time too large to be
// a duration (ComputeCorrection's ResultSec 0).
QString UncomputableTimeText();

// Exponent learnt from the published rows of the other dilutions (the row nearest to the
// target ratio wins), at most 1.5; -1 when none can be learnt.
double EstimateDilutionExponent(const storage::DevTimeRow& base, const std::vector<storage::DevTimeRow>& siblings,
                                double targetRatio);
// ln(t_row / t_base) / ln(r_row / r_base); -1 when a value is not positive or the ratios match.
double DilutionExponentFromPair(int64_t baseSec, double baseRatio, int64_t rowSec, double rowRatio);
void AppendCorrectionNote(CorrectionResult& result, const QString& note);
double AgitationFactor(int rotary, int longPrewash, double rotaryReduction);

// What every caller does before ComputeCorrection: PublishedSec from the last sibling whose
// dilution matches input.Dilution (trimmed, without regard to case), and SiblingExponent
// learnt from the siblings for the ratio of input.Dilution.
void FillPublishedTimeAndSiblingExponent(CorrectionInput& input, const storage::DevTimeRow& base,
                                         const std::vector<storage::DevTimeRow>& siblings);

} // namespace tools
