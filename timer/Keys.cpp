#include "timer/Keys.h"

#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "storage/Db.h"
#include "storage/Parsers.h"
#include "timer/Agitation.h"
#include "timer/Countdown.h"
#include "timer/Format.h"
#include "timer/InfoLine.h"
#include "timer/MainWindow.h"
#include "timer/PendingWrites.h"
#include "timer/RunSteps.h"
#include "timer/StartUp.h"
#include "timer/State.h"
#include "timer/WindowCommands.h"

namespace timer {

namespace {

// True, with the reason in the status line, while a step counts. Another window stops the main
// window's ticks until it closes: the last beeps and the end signal would wait for it.
bool RefusedWhileCounting(const QString& reason)
{
    if (!IsCountdownRunning())
        return false;
    ShowStatus(reason);
    return true;
}

// Runs a window of a higher folder through the command table. Whatever it changed, the
// stock-developer warning is worked out again after it.
void RunWindowCommand(const std::function<void()>& command)
{
    ForgetStockNotice();
    if (command)
        command();
    ForgetStockNotice();
    // The window may have mended the step that keeps the saved run from being resumed: the next
    // tick looks again.
    if (SavedRunAwaitsMend == 1)
        SavedRunAwaitsMend = 2;
}

void OpenToolsFromMain()
{
    if (RefusedWhileCounting(QStringLiteral("Arrêtez l'étape en cours avant d'ouvrir les outils")))
        return;
    RunWindowCommand(WindowCommands.OpenTools);
}

void OpenAdministrationFromMain()
{
    if (RefusedWhileCounting(QStringLiteral("Arrêtez l'étape en cours avant d'ouvrir l'administration")))
        return;
    RunWindowCommand(WindowCommands.OpenAdministration);
}

void ManageScenariosFromMain()
{
    if (RefusedWhileCounting(QStringLiteral("Arrêtez l'étape en cours avant d'ouvrir la gestion des scénarios")))
        return;
    RunWindowCommand(WindowCommands.ManageScenarios);
}

void StartWizard()
{
    if (RefusedWhileCounting(QStringLiteral("Arrêtez l'étape en cours avant de créer un scénario")))
        return;
    RunWindowCommand(WindowCommands.RunWizard);
}

void ToggleMuteFromKey()
{
    ToggleMute();
    WhenTheDiskMayWait([muted = MelodyMuted] {
        storage::WriteSetting(QStringLiteral("mute_melody"), QString::number(muted));
    });
    const QString state = MelodyMuted ? QStringLiteral("Mélodie d'agitation coupée (M pour la rétablir)")
                                      : QStringLiteral("Mélodie d'agitation rétablie");
    // Without a sound output no cue file can play, however good: that is what is said, after
    // the new state of the melody.
    if (!platform::SoundOutputAvailable())
        ShowStatus(state + QStringLiteral(" - Aucune sortie son disponible : bip de repli"));
    else if (MelodySound == 0)
        ShowStatus(QStringLiteral("melody.wav introuvable ou illisible (WAV PCM 16 bits) : bip de repli"));
    else
        ShowStatus(state);
}

// The scenario at that place of the list; one that another program's lock keeps out is selected
// once it can be read, the run shown staying meanwhile.
void SelectAtOrReadAgain(int index)
{
    if (SelectDevelopmentAt(index) < 0)
        ReadScenariosAgainLater(ActiveDevelopments[static_cast<size_t>(index)].Id);
}

void ResetSelectedStepFromKey()
{
    if (IsCountdownRunning() && RunningStepIndex == SelectedStepIndex) {
        const int asked = SelectedStepIndex;
        const platform::BoxAnswer answer = platform::ShowMessageBox(
            MainWindowWidget(), kWindowTitle,
            QStringLiteral("Un décompte est en cours sur cette étape, souhaitez-vous vraiment la réinitialiser ?"),
            platform::BoxIcon::Caution, platform::Question::ResetCountingStep);
        if (answer != platform::BoxAnswer::Yes)
            return;
        // The countdown went on behind the question: Yes resets the step it named only while that
        // step still counts. A step that ended meanwhile keeps its end and its trace.
        if (RunningStepIndex != asked) {
            ShowStatus(QStringLiteral("Étape terminée entre-temps : rien n'a été réinitialisé"));
            return;
        }
        ResetRunStep(asked);
        return;
    }
    ResetRunStep(SelectedStepIndex);
}

} // namespace

int ShortcutIdOfKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag only says where the key is; any other modifier makes another command.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (held != Qt::NoModifier)
        return -1;
    switch (key) {
    case Qt::Key_Up: return ShortcutUp;
    case Qt::Key_Down: return ShortcutDown;
    case Qt::Key_Left: return ShortcutLeft;
    case Qt::Key_Right: return ShortcutRight;
    case Qt::Key_S: return ShortcutS;
    case Qt::Key_N: return ShortcutN;
    case Qt::Key_T: return ShortcutT;
    case Qt::Key_A: return ShortcutA;
    case Qt::Key_M: return ShortcutM;
    case Qt::Key_G: return ShortcutG;
    case Qt::Key_I: return ShortcutI;
    case Qt::Key_W: return ShortcutW;
    case Qt::Key_Space: return ShortcutSpace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return ShortcutReturn;
    case Qt::Key_Escape: return ShortcutEscape;
    default: return -1;
    }
}

bool ChangesOnlyTheRun(int id)
{
    switch (id) {
    case ShortcutUp:
    case ShortcutDown:
    case ShortcutSpace:
    case ShortcutReturn:
    case ShortcutM:
        return true;
    default:
        return false;
    }
}

int HandleMainKey(int id)
{
    switch (id) {
    case ShortcutUp: MoveSelectedStep(-1); break;
    case ShortcutDown: MoveSelectedStep(+1); break;
    case ShortcutLeft: SwitchDevelopment(-1); break;
    case ShortcutRight: SwitchDevelopment(+1); break;
    case ShortcutS: OpenChooser(); break;
    case ShortcutN: NewScenarioByPreference(); break;
    case ShortcutT: OpenToolsFromMain(); break;
    case ShortcutA: OpenAdministrationFromMain(); break;
    case ShortcutM: ToggleMuteFromKey(); break;
    case ShortcutG: ManageScenariosFromMain(); break;
    case ShortcutI: OpenMemoOfCurrent(); break;
    case ShortcutW: StartWizard(); break;
    case ShortcutSpace:
        StopEndSound();
        ToggleSelectedStep();
        break;
    case ShortcutReturn: ResetSelectedStepFromKey(); break;
    case ShortcutEscape: return ConfirmQuit();
    default: break;
    }
    return 0;
}

void HandleChooserKey(int id)
{
    switch (id) {
    case ShortcutUp: MoveChooserCursor(-1); break;
    case ShortcutDown: MoveChooserCursor(+1); break;
    case ShortcutS:
    case ShortcutReturn: ConfirmChooser(); break;
    case ShortcutEscape: CancelChooser(); break;
    default: break;
    }
}

void OpenChooser()
{
    if (RefusedWhileCounting(QStringLiteral("Arrêtez l'étape en cours avant de changer de développement")))
        return;
    const int active = ReloadActiveDevelopments();
    if (active < 0) {
        // The list could not be read: the chooser does not open on one that may be out of date.
        ReadScenariosAgainLater(-1);
        return;
    }
    if (active == 0)
        return;
    CurrentDevelopmentIndex = FindDevelopmentIndex(CurrentDevelopmentId);
    ChooserCursor = CurrentDevelopmentIndex;
    ChooserOpen = 1;
}

void MoveChooserCursor(int delta)
{
    const int n = static_cast<int>(ActiveDevelopments.size());
    if (n > 0)
        ChooserCursor = ((delta + ChooserCursor) % n + n) % n;
}

void ConfirmChooser()
{
    ChooserOpen = 0;
    SelectAtOrReadAgain(ChooserCursor);
    ForgetStockNotice();
}

void CancelChooser()
{
    ChooserOpen = 0;
}

void SwitchDevelopment(int delta)
{
    const int n = static_cast<int>(ActiveDevelopments.size());
    if (n <= 1 || IsCountdownRunning())
        return;
    SelectAtOrReadAgain(((delta + CurrentDevelopmentIndex) % n + n) % n);
    ForgetStockNotice();
}

void NewScenarioByPreference()
{
    // Refused before the preference is read: the database is not needed for that.
    if (RefusedWhileCounting(QStringLiteral("Arrêtez l'étape en cours avant de créer un scénario")))
        return;
    if (SettingIsNonZero(QStringLiteral("new_expert"), QStringLiteral("0")))
        NewScenarioInEditor();
    else
        StartWizard();
}

void NewScenarioInEditor()
{
    if (RefusedWhileCounting(QStringLiteral("Arrêtez l'étape en cours avant de créer un scénario")))
        return;
    int64_t savedId = 0;
    RunWindowCommand([&savedId] {
        if (WindowCommands.OpenScenarioEditor)
            savedId = WindowCommands.OpenScenarioEditor(0);
    });
    if (savedId > 0)
        SelectDevelopmentOrReadAgain(savedId);
}

void OpenMemoOfCurrent()
{
    if (CurrentDevelopmentId == 0) {
        ShowStatus(QStringLiteral("Aucun scénario actif"));
        return;
    }
    bool changed = false;
    RunWindowCommand([&changed] {
        if (WindowCommands.OpenMemoDialog)
            changed = WindowCommands.OpenMemoDialog(CurrentDevelopmentId);
    });
    // The run steps stay as they are: the memo may be open while a step counts. A record that
    // cannot be read again (another program's lock) stays as it was shown.
    DevelopmentRecord record;
    if (changed && LoadDevelopment(CurrentDevelopmentId, record) == 1)
        CurrentDevelopment = record;
}

bool SettingIsNonZero(const QString& key, const QString& defaultValue)
{
    const double v = storage::ReadDecimalNumber(storage::ReadSetting(key, defaultValue).trimmed());
    // Only the whole part counts: "0.5" is 0.
    return v >= 1.0 || v <= -1.0;
}

} // namespace timer
