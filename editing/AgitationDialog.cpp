/*
 * Builds and runs the modal window where one step's agitation plan is edited: a mode box and four
 * duration fields read into a storage::AgitationPlan. BuildAgitationWindow places the widgets,
 * fills them from the caller's plan and connects each change to ShowAgitationSummary, which
 * re-reads the fields and rewrites the summary. OK goes through ConfirmAgitation, which writes
 * into the caller's plan only when every field reads and the plan validates. OpenAgitationDialog
 * records the running window in a file-level pointer for the length of the modal run and then
 * restores the previous one, so nested runs unwind in order.
 */
#include "editing/AgitationDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "editing/EditorState.h"
#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"
#include "timer/Agitation.h"
#include "tools/WindowParts.h"

namespace editing {

namespace {

// The window whose modal run is in progress, nullptr outside any run; set and restored by
// OpenAgitationDialog, returned by OpenAgitationWindow.
AgitationWindow* CurrentAgitationWindow = nullptr;

// Prefills with the plain number of seconds, so 90 shows as "90" rather than "1:30".
QLineEdit* PlaceSecondsField(QWidget* parent, int64_t seconds, int x, int y)
{
    return tools::PlaceField(parent, QString::number(seconds), x, y, 80, 26);
}

// Any refusal below shows a caution box and returns with the dialog still open and Target
// untouched.
void ConfirmAgitation(AgitationWindow& window)
{
    storage::AgitationPlan plan;
    if (ReadAgitationFields(window, plan) == 0) {
        platform::ShowMessageBox(window.Dialog.get(), QStringLiteral("Agitation"),
                                 QStringLiteral("Une durée n'est pas lisible (ex. 10, 30s, 1:00)."),
                                 platform::BoxIcon::Caution, platform::BoxButtons::Ok);
        return;
    }
    // An empty message means the plan passed validation; any other text is shown to the user as it
    // is.
    const QString message = ValidateAgitationPlan(plan);
    if (!message.isEmpty()) {
        platform::ShowMessageBox(window.Dialog.get(), QStringLiteral("Agitation"), message,
                                 platform::BoxIcon::Caution, platform::BoxButtons::Ok);
        return;
    }
    if (window.Target != nullptr)
        storage::CopyAgitationPlan(*window.Target, plan);
    window.Dialog->accept();
}

} // namespace

int ReadAgitationFields(const AgitationWindow& window, storage::AgitationPlan& plan)
{
    // Index -1 means no entry is chosen, which is how an unlisted stored mode is shown; that mode
    // is passed on so reading does not turn it into none, and 0 (none) is used when there is no
    // such mode.
    int64_t mode = window.ModeBox->currentIndex();
    if (mode < 0)
        mode = window.HasUnlistedMode ? window.UnlistedMode : 0;
    return ReadAgitationFieldTexts(mode, window.BurstField->text(), window.AgitationField->text(),
                                   window.PeriodField->text(), window.MidField->text(), plan);
}

void ShowAgitationSummary(AgitationWindow& window)
{
    // Only index 2 (scheduled) enables the four fields; for none, continuous or an unlisted mode
    // they are greyed but their text is still read into the summary.
    const bool scheduled = window.ModeBox->currentIndex() == 2;
    for (QLineEdit* field : {window.BurstField, window.AgitationField, window.PeriodField, window.MidField})
        field->setEnabled(scheduled);
    storage::AgitationPlan plan;
    // The result is ignored here: an unreadable field counts as 0 in the summary, while
    // ConfirmAgitation refuses it.
    ReadAgitationFields(window, plan);
    window.Summary->setText(QStringLiteral("Résumé : ") + timer::DescribeAgitation(plan));
}

std::unique_ptr<AgitationWindow> BuildAgitationWindow(storage::AgitationPlan& plan)
{
    auto window = std::make_unique<AgitationWindow>();
    AgitationWindow& w = *window;
    w.Target = &plan;
    w.Dialog = std::make_unique<QDialog>();
    QDialog* d = w.Dialog.get();
    d->setWindowTitle(QStringLiteral("Agitation de l'étape"));
    d->setFixedSize(500, 330);

    tools::PlaceLabel(d, QStringLiteral("Mode :"), 15, 20, 90, 22);
    // Stored modes 0 to 2 are box indices as they are; any other value, e.g. 5, leaves the box at
    // -1 and is kept in UnlistedMode.
    const bool listed = plan.Mode >= 0 && plan.Mode <= 2;
    w.ModeBox = tools::PlaceList(d,
                                 {QStringLiteral("Aucune"), QStringLiteral("Continue (rotative, Jobo) : indication seulement"),
                                  QStringLiteral("Planifiée : mélodie + indication")},
                                 listed ? static_cast<int>(plan.Mode) : -1, 110, 16, 375, 26);
    if (!listed) {
        w.HasUnlistedMode = true;
        w.UnlistedMode = plan.Mode;
    }

    tools::PlaceLabel(d, QStringLiteral("Au début (burst), pendant (s) :"), 15, 66, 260, 22);
    w.BurstField = PlaceSecondsField(d, plan.InitSec, 290, 62);
    tools::PlaceLabel(d, QStringLiteral("Puis agiter pendant (s) :"), 15, 106, 260, 22);
    w.AgitationField = PlaceSecondsField(d, plan.DurSec, 290, 102);
    tools::PlaceLabel(d, QStringLiteral("... toutes les (s) :"), 15, 146, 260, 22);
    w.PeriodField = PlaceSecondsField(d, plan.EverySec, 290, 142);
    tools::PlaceLabel(d, QStringLiteral("À mi-parcours (semi-stand), pendant (s) :"), 15, 186, 270, 22);
    w.MidField = PlaceSecondsField(d, plan.MidSec, 290, 182);

    tools::PlaceTextBlock(d, QStringLiteral("0 ou vide = aucune.\nEx. : 10, 30s, 1:00"), 380, 66, 110, 130);
    w.Summary = tools::PlaceTextBlock(d, QString(), 15, 226, 470, 40);

    w.OkButton = tools::PlaceButton(d, QStringLiteral("OK"), 285, 282, 100, 32);
    w.CancelButton = tools::PlaceButton(d, QStringLiteral("Annuler"), 395, 282, 90, 32);

    // The lambdas hold this raw pointer; their context is the dialog, which the window owns, so
    // the connections end when the window's dialog is destroyed.
    AgitationWindow* self = window.get();
    QObject::connect(w.ModeBox, &QComboBox::currentIndexChanged, d, [self](int) {
        // Once the user picks a mode, the unlisted stored one is gone.
        if (self->ModeBox->currentIndex() >= 0)
            self->HasUnlistedMode = false;
        ShowAgitationSummary(*self);
    });
    for (QLineEdit* field : {w.BurstField, w.AgitationField, w.PeriodField, w.MidField})
        QObject::connect(field, &QLineEdit::textChanged, d, [self](const QString&) { ShowAgitationSummary(*self); });
    QObject::connect(w.OkButton, &QPushButton::clicked, d, [self] { ConfirmAgitation(*self); });
    QObject::connect(w.CancelButton, &QPushButton::clicked, d, [self] { self->Dialog->reject(); });

    // Sets the fields' enabled state and the summary once before the dialog is shown, since no
    // signal has fired yet.
    ShowAgitationSummary(w);
    return window;
}

int OpenAgitationDialog(storage::AgitationPlan& plan, QWidget* opener)
{
    std::unique_ptr<AgitationWindow> window = BuildAgitationWindow(plan);
    // The previous pointer is kept so that a dialog opened while another runs hands the slot back
    // when it closes.
    AgitationWindow* const previous = CurrentAgitationWindow;
    CurrentAgitationWindow = window.get();
    const int result = platform::RunModalWindow(*window->Dialog, opener);
    CurrentAgitationWindow = previous;
    // Every other outcome, Cancel or closing the window, gives 0.
    return result == QDialog::Accepted ? 1 : 0;
}

AgitationWindow* OpenAgitationWindow()
{
    return CurrentAgitationWindow;
}

} // namespace editing
