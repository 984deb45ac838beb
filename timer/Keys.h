#pragma once
// The fifteen single-key commands of the main window and the scenario chooser.
#include <cstdint>
#include <Qt>
#include <QString>

namespace timer {

enum ShortcutId : int {
    ShortcutUp = 0,
    ShortcutDown = 1,
    ShortcutLeft = 2,
    ShortcutRight = 3,
    ShortcutS = 4,
    ShortcutN = 5,
    ShortcutT = 6,
    ShortcutA = 7,
    ShortcutM = 8,
    ShortcutG = 9,
    ShortcutI = 10,
    ShortcutW = 11,
    ShortcutSpace = 12,
    ShortcutReturn = 13,
    ShortcutEscape = 14
};

// The shortcut of a key press, -1 when the key is not one of the fifteen (letters only
// without modifier keys).
int ShortcutIdOfKey(int key, Qt::KeyboardModifiers modifiers);

// True for the keys that only change the run and the cues (no window, no box but the reset's
// question): the window shows their effect before the disk saves it.
bool ChangesOnlyTheRun(int id);
// 1 when the program must quit, else 0.
int HandleMainKey(int id);
void HandleChooserKey(int id);

void OpenChooser();
void MoveChooserCursor(int delta);
void ConfirmChooser();
void CancelChooser();
void SwitchDevelopment(int delta);
void NewScenarioByPreference();
void NewScenarioInEditor();
void OpenMemoOfCurrent();

// The integer value of a setting (a leading number, its fraction dropped) is not 0.
bool SettingIsNonZero(const QString& key, const QString& defaultValue);

} // namespace timer
