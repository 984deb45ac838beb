#pragma once
// The tools window: dilution, conversions, fixer capacity, push / pull, and a quick time
// correction that can be applied to the selected step of the current run when the window was
// opened over the main window.
#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tools {

// The window's controls, alive while it is open (the dialog owns every widget).
struct ToolsWindow {
    std::unique_ptr<QDialog> Dialog;
    QTabWidget* Tabs = nullptr;
    QPushButton* Close = nullptr;

    // Dilution
    QLineEdit* Ratio = nullptr;
    QComboBox* Known = nullptr;
    QLineEdit* Volume = nullptr;
    QLabel* DilutionResult = nullptr;

    // Conversions
    QLineEdit* Ml = nullptr;
    QLineEdit* FlOz = nullptr;
    QComboBox* Ounce = nullptr;
    QLineEdit* Celsius = nullptr;
    QLineEdit* Fahrenheit = nullptr;

    // Capacity
    QLineEdit* Litres = nullptr;
    QLineEdit* PerLitre = nullptr;
    QComboBox* Format = nullptr;
    QLineEdit* Already = nullptr;
    QLineEdit* Now = nullptr;
    QLabel* CapacityResult = nullptr;

    // Push / Pull
    QComboBox* PushDeveloper = nullptr;
    QComboBox* PushStops = nullptr;
    QLineEdit* BaseTime = nullptr;
    QLabel* PushPullResult = nullptr;

    // Correction
    QLineEdit* StartTime = nullptr;
    QLabel* StepLabel = nullptr;
    QLineEdit* RefTemp = nullptr;
    QLineEdit* ActualTemp = nullptr;
    QLineEdit* Percent = nullptr;
    QComboBox* CorrStops = nullptr;
    QLineEdit* Factor = nullptr;
    QLineEdit* Adjust = nullptr;
    QLineEdit* Added = nullptr;
    QLabel* CorrectionResult = nullptr;
    QPushButton* Copy = nullptr;
    QPushButton* Apply = nullptr;

    // Only over the main window, with a current scenario that has run steps, may the
    // corrected time change the selected step.
    bool ApplyPermission = false;
    // A corrected time was applied: the window closes.
    bool Applied = false;
};

// Builds the window over its opener (nullptr = the main window) with every tab computed and,
// over the main window, the Correction tab started from the selected run step. Not shown.
std::unique_ptr<ToolsWindow> BuildToolsWindow(QWidget* opener);
// Builds and runs the window to its end; always 0. Over the main window, an applied time is
// reported on the status line afterwards.
int OpenToolsWindow(QWidget* opener);

// The tab computations, each reading its tab's fields and writing its result.
void ComputeDilutionTab(ToolsWindow& w);
void ConvertMlToFlOz(ToolsWindow& w);
void ConvertFlOzToMl(ToolsWindow& w);
void ConvertCToF(ToolsWindow& w);
void ConvertFToC(ToolsWindow& w);
void ComputeCapacityTab(ToolsWindow& w);
void ComputePushPullTab(ToolsWindow& w);
void ComputeToolsCorrection(ToolsWindow& w);
// False, leaving the list as it was, when the developers could not be read.
bool FillPushPullDeveloperCombo(ToolsWindow& w);

// Gives the run step at index (clamped into the list) the corrected duration for this run
// and saves the run state. 1 when applied; 0, changing nothing, while a step counts, for a
// duration that is not a positive 32-bit number, or without run steps.
int ApplyCorrectedTimeToStep(int64_t index, int64_t seconds, double temperatureC);

} // namespace tools
