#pragma once
// Every message box, input box and file dialog of the program goes through here: plain text,
// a Blocked tick gate while open, and scriptable for tests.
#include <vector>
#include <QString>

class QWidget;

namespace platform {

// None: a plain question without an icon.
enum class BoxIcon { Caution, Stop, Information, None };
enum class BoxButtons { YesNo, YesNoCancel, Ok };
enum class BoxAnswer { Yes, No, Cancel, Ok };

BoxAnswer ShowMessageBox(QWidget* parent, const QString& headline, const QString& text,
                         BoxIcon icon, BoxButtons buttons);

struct InputAnswer {
    QString Text;
    bool Confirmed = false;   // OK pressed
};
InputAnswer AskInputLine(QWidget* parent, const QString& headline, const QString& prompt,
                         const QString& initialText);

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
    QString InitialText;   // the text an input box proposed
};

void Enable(bool on);
bool Enabled();
void QueueAnswer(BoxAnswer answer);
void QueueInput(const QString& text, bool confirmed);
void QueuePath(const QString& path);   // for the three file dialogs; empty = cancelled
const std::vector<ShownDialog>& Shown();
int PendingAnswers();
void Clear();   // forgets queued answers and the record

} // namespace dialogscript
} // namespace platform
