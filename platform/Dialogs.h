#pragma once
// Every message box, input box and file dialog of the program goes through here: plain text,
// the countdown going on behind it where the window under it lets it (TickMode::Box), the same
// keys in every box (Return the declared answer, Escape the safe one, arrows, Tab and Space never
// an answer), and scriptable for tests.
#include <functional>
#include <vector>
#include <QString>

#include "platform/Questions.h"

class QWidget;

namespace platform {

// None: a plain question without an icon.
enum class BoxIcon { Caution, Stop, Information, None };
enum class BoxButtons { YesNo, YesNoCancel, Ok };
enum class BoxAnswer { Yes, No, Cancel, Ok };

// A notice (BoxButtons::Ok). Yes/No and Yes/No/Cancel boxes asked this way answer No and Cancel
// to Return and Escape; the program's own questions are asked with their Question below.
BoxAnswer ShowMessageBox(QWidget* parent, const QString& headline, const QString& text,
                         BoxIcon icon, BoxButtons buttons);
// One of the program's questions: Yes/No, or Yes/No/Cancel for a guard; the default button and
// the Escape answer follow the question's kind (platform/Questions.h).
BoxAnswer ShowMessageBox(QWidget* parent, const QString& headline, const QString& text,
                         BoxIcon icon, Question question);

struct InputAnswer {
    QString Text;
    bool Confirmed = false;   // OK pressed
};
// OkOnly: a typed confirmation word whose box has no "Annuler" (Escape still closes it unconfirmed).
enum class InputButtons { OkCancel, OkOnly };
// The box is wide enough for its title and for a proposed text of 60 characters, within the screen.
InputAnswer AskInputLine(QWidget* parent, const QString& headline, const QString& prompt,
                         const QString& initialText, InputButtons buttons = InputButtons::OkCancel);

// Empty text when cancelled.
QString AskOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
QString AskSaveFile(QWidget* parent, const QString& caption, const QString& pathOrFolder, const QString& filter);
QString AskFolder(QWidget* parent, const QString& caption, const QString& folder);

void SetClipboardText(const QString& text);

// Test scripting. When enabled, nothing is shown: each box takes the next queued answer of its
// kind and is recorded. A box with no answer queued aborts the process with its text printed,
// so a test fails instead of hanging.
namespace dialogscript {

enum class DialogKind { MessageBox, InputLine, OpenFile, SaveFile, Folder, Clipboard };

struct ShownDialog {
    DialogKind Kind = DialogKind::MessageBox;
    QString Headline;
    QString Text;
    BoxIcon Icon = BoxIcon::Information;
    BoxButtons Buttons = BoxButtons::Ok;
    // What Return (the default button) and Escape answer.
    BoxAnswer DefaultAnswer = BoxAnswer::Ok;
    BoxAnswer EscapeAnswer = BoxAnswer::Ok;
    QString InitialText;   // the text an input box proposed
    InputButtons Inputs = InputButtons::OkCancel;
};

void Enable(bool on);
bool Enabled();
void QueueAnswer(BoxAnswer answer);
// The same, running the action while the box is shown, before it is answered (what happens
// meanwhile: another program taking the database, the countdown's ticks...), under the box's
// tick gate.
void QueueAnswer(BoxAnswer answer, std::function<void()> whileShown);
// The answer Return (the default button) or Escape gives the next box.
void QueueReturn(std::function<void()> whileShown = nullptr);
void QueueEscape(std::function<void()> whileShown = nullptr);
void QueueInput(const QString& text, bool confirmed, std::function<void()> whileShown = nullptr);
// For the three file dialogs; empty = cancelled.
void QueuePath(const QString& path, std::function<void()> whileShown = nullptr);
const std::vector<ShownDialog>& Shown();
int PendingAnswers();
void Clear();   // forgets queued answers and the record

} // namespace dialogscript
} // namespace platform
