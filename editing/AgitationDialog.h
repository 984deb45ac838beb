#pragma once
// The window in which one step's agitation is typed: mode, burst, regular agitation and its
// period, mid-step agitation, with a live summary.
#include <cstdint>
#include <memory>

#include <QDialog>

#include "storage/Agitation.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace editing {

struct AgitationWindow {
    std::unique_ptr<QDialog> Dialog;
    QComboBox* ModeBox = nullptr;
    QLineEdit* BurstField = nullptr;
    QLineEdit* AgitationField = nullptr;
    QLineEdit* PeriodField = nullptr;
    QLineEdit* MidField = nullptr;
    QLabel* Summary = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    // A stored mode the box has no entry for: shown as no choice and written back as it was,
    // unless the user picks a mode.
    int64_t UnlistedMode = 0;
    bool HasUnlistedMode = false;
    // The caller's plan, replaced only when OK succeeds.
    storage::AgitationPlan* Target = nullptr;
};

// Builds the dialog over `plan` (not shown, not run); OK writes into `plan` and accepts.
std::unique_ptr<AgitationWindow> BuildAgitationWindow(storage::AgitationPlan& plan);
// Runs the dialog modal to `opener`; 1 when confirmed with OK (the plan replaced), else 0.
int OpenAgitationDialog(storage::AgitationPlan& plan, QWidget* opener);

// The mode box's mode (or the unlisted stored mode while no entry is chosen) and the four
// fields; 1 when the four fields were readable, 0 when one was not (it then counts as 0).
int ReadAgitationFields(const AgitationWindow& window, storage::AgitationPlan& plan);
// Enables the fields by mode and rewrites the summary.
void ShowAgitationSummary(AgitationWindow& window);

// The open dialog, for tests that answer it while it runs; nullptr when none is open.
AgitationWindow* OpenAgitationWindow();

} // namespace editing
