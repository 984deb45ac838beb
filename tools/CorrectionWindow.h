#pragma once
// The time-correction window: one published development time corrected for the real
// conditions (temperature, dilution, agitation, pre-soak, push or pull, a manual factor) with
// the developer's coefficients, which can be saved for that developer; the corrected time can
// be stored as a development time of its own.
#include <cstdint>
#include <memory>

#include <QString>

#include "storage/DevTimes.h"
#include "tools/Correction.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tools {

struct CorrectionWindow {
    std::unique_ptr<QDialog> Dialog;
    QLabel* BaseLabel = nullptr;
    QLineEdit* Temperature = nullptr;
    QLineEdit* Dilution = nullptr;
    QComboBox* Agitation = nullptr;
    QCheckBox* Presoak = nullptr;
    QComboBox* Stops = nullptr;
    QLineEdit* ManualFactor = nullptr;
    QLineEdit* Percent = nullptr;
    QLineEdit* Rotary = nullptr;
    QLineEdit* Push = nullptr;
    QLineEdit* Pull = nullptr;
    QLineEdit* Exponent = nullptr;
    QPushButton* SaveCoefficients = nullptr;
    QPushButton* Defaults = nullptr;
    QCheckBox* Automatic = nullptr;
    QCheckBox* Validated = nullptr;
    QLineEdit* Stock = nullptr;
    QLabel* Result = nullptr;
    QLabel* Factors = nullptr;
    QLabel* Notes = nullptr;
    QPushButton* Use = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Tools = nullptr;
    // Id of the row "Utiliser ce temps" added or found; 0 until it succeeds.
    int64_t UsedId = 0;
};

// Loads the row into CorrectionBaseRow (with its siblings) and builds the window over the
// opener (nullptr = the main window), computed once. nullptr when the row does not exist.
std::unique_ptr<CorrectionWindow> BuildCorrectionWindow(int64_t devTimeId, QWidget* opener);
// Runs the window to its end: the id of the row "Utiliser ce temps" added or found, or 0 when
// the window was cancelled or the row does not exist.
int64_t OpenCorrectionWindow(int64_t devTimeId, QWidget* opener);

void ShowCoefficientFields(CorrectionWindow& w, const storage::DeveloperCoefficients& c);
void GatherCorrectionInputs(const CorrectionWindow& w, CorrectionInput& input);
void RecomputeCorrectionWindow(CorrectionWindow& w);
// The field's number, or the default when it holds none.
double ReadNumberOr(const QLineEdit* field, double defaultValue);
void SaveCoefficientsForDeveloper(CorrectionWindow& w);
// The row for the corrected time, added or found (asking before replacing the time of a row
// that differs by more than 1 s); 0 on failure.
int64_t UseCorrectedTime(CorrectionWindow& w);
// 1 to 5: the agitation method's preset number.
int CorrectionAgitationPreset(const CorrectionWindow& w);

} // namespace tools
