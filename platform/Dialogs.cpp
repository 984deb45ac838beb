#include "platform/Dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include <QClipboard>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include "platform/TickGate.h"

namespace platform {

namespace {

// Globals of the dialog module: the test script's queues and its record.
bool g_scripted = false;
std::deque<BoxAnswer> g_answers;
std::deque<InputAnswer> g_inputs;
std::deque<QString> g_paths;
std::vector<dialogscript::ShownDialog> g_shown;

const char* KindName(dialogscript::DialogKind kind)
{
    switch (kind) {
    case dialogscript::DialogKind::MessageBox: return "message box";
    case dialogscript::DialogKind::InputLine: return "input box";
    case dialogscript::DialogKind::OpenFile: return "open-file dialog";
    case dialogscript::DialogKind::SaveFile: return "save-file dialog";
    case dialogscript::DialogKind::Folder: return "folder dialog";
    case dialogscript::DialogKind::Clipboard: return "clipboard";
    }
    return "dialog";
}

// A scripted test reached a box it did not expect: better a failed test with the box's text
// than a test that waits for a click forever.
[[noreturn]] void FailUnanswered(const dialogscript::ShownDialog& shown, const char* why)
{
    std::fprintf(stderr, "Scripted dialogs: %s for a %s\n  headline: %s\n  text: %s\n", why,
                 KindName(shown.Kind), shown.Headline.toUtf8().constData(), shown.Text.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

void Record(const dialogscript::ShownDialog& shown) { g_shown.push_back(shown); }

dialogscript::ShownDialog Describe(dialogscript::DialogKind kind, const QString& headline, const QString& text)
{
    dialogscript::ShownDialog shown;
    shown.Kind = kind;
    shown.Headline = headline;
    shown.Text = text;
    return shown;
}

bool AnswerFits(BoxAnswer answer, BoxButtons buttons)
{
    switch (buttons) {
    case BoxButtons::YesNo: return answer == BoxAnswer::Yes || answer == BoxAnswer::No;
    case BoxButtons::YesNoCancel:
        return answer == BoxAnswer::Yes || answer == BoxAnswer::No || answer == BoxAnswer::Cancel;
    case BoxButtons::Ok: return answer == BoxAnswer::Ok;
    }
    return false;
}

QString ScriptedPath(dialogscript::DialogKind kind, const QString& caption, const QString& folder)
{
    const dialogscript::ShownDialog shown = Describe(kind, caption, folder);
    Record(shown);
    if (g_paths.empty())
        FailUnanswered(shown, "no path queued");
    QString path = g_paths.front();
    g_paths.pop_front();
    return path;
}

} // namespace

BoxAnswer ShowMessageBox(QWidget* parent, const QString& headline, const QString& text, BoxIcon icon,
                         BoxButtons buttons)
{
    if (g_scripted) {
        dialogscript::ShownDialog shown = Describe(dialogscript::DialogKind::MessageBox, headline, text);
        shown.Icon = icon;
        shown.Buttons = buttons;
        Record(shown);
        if (g_answers.empty())
            FailUnanswered(shown, "no answer queued");
        const BoxAnswer answer = g_answers.front();
        g_answers.pop_front();
        if (!AnswerFits(answer, buttons))
            FailUnanswered(shown, "the queued answer is not one of its buttons");
        return answer;
    }

    QMessageBox box(parent);
    box.setWindowTitle(headline);
    // File, film and suite names must show as typed, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // The texts carry their own line breaks; Qt would wrap them again at about 500 pixels,
    // breaking sentences mid-line. Give the label the width of its longest line instead.
    {
        const QFontMetrics metrics(box.font());
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int limit = screen ? screen->availableGeometry().width() * 8 / 10 : 1000;
        box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: ")
                          + QString::number(std::min(widest + 8, limit)) + QStringLiteral("px; }"));
    }
    switch (icon) {
    case BoxIcon::Caution: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case BoxIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (buttons) {
    case BoxButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    case BoxButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case BoxButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    }
    int clicked = 0;
    {
        TickGateScope gate(TickMode::Blocked);
        clicked = box.exec();
    }
    switch (buttons) {
    case BoxButtons::YesNo:
        return clicked == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    case BoxButtons::YesNoCancel:
        if (clicked == QMessageBox::Yes)
            return BoxAnswer::Yes;
        return clicked == QMessageBox::No ? BoxAnswer::No : BoxAnswer::Cancel;
    case BoxButtons::Ok:
        break;
    }
    return BoxAnswer::Ok;
}

InputAnswer AskInputLine(QWidget* parent, const QString& headline, const QString& prompt, const QString& initialText)
{
    if (g_scripted) {
        dialogscript::ShownDialog shown = Describe(dialogscript::DialogKind::InputLine, headline, prompt);
        shown.InitialText = initialText;
        Record(shown);
        if (g_inputs.empty())
            FailUnanswered(shown, "no input queued");
        InputAnswer answer = g_inputs.front();
        g_inputs.pop_front();
        return answer;
    }

    QInputDialog dialog(parent);
    dialog.setWindowTitle(headline);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initialText);
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    int result = 0;
    {
        TickGateScope gate(TickMode::Blocked);
        result = dialog.exec();
    }
    InputAnswer answer;
    answer.Confirmed = (result == QDialog::Accepted);
    answer.Text = dialog.textValue();
    return answer;
}

QString AskOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    if (g_scripted)
        return ScriptedPath(dialogscript::DialogKind::OpenFile, caption, folder);
    TickGateScope gate(TickMode::Blocked);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString AskSaveFile(QWidget* parent, const QString& caption, const QString& pathOrFolder, const QString& filter)
{
    if (g_scripted)
        return ScriptedPath(dialogscript::DialogKind::SaveFile, caption, pathOrFolder);
    TickGateScope gate(TickMode::Blocked);
    return QFileDialog::getSaveFileName(parent, caption, pathOrFolder, filter);
}

QString AskFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    if (g_scripted)
        return ScriptedPath(dialogscript::DialogKind::Folder, caption, folder);
    TickGateScope gate(TickMode::Blocked);
    return QFileDialog::getExistingDirectory(parent, caption, folder, QFileDialog::ShowDirsOnly);
}

void SetClipboardText(const QString& text)
{
    if (g_scripted) {
        Record(Describe(dialogscript::DialogKind::Clipboard, QString(), text));
        return;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

namespace dialogscript {

void Enable(bool on) { g_scripted = on; }
bool Enabled() { return g_scripted; }
void QueueAnswer(BoxAnswer answer) { g_answers.push_back(answer); }
void QueueInput(const QString& text, bool confirmed) { g_inputs.push_back(InputAnswer{text, confirmed}); }
void QueuePath(const QString& path) { g_paths.push_back(path); }
const std::vector<ShownDialog>& Shown() { return g_shown; }
int PendingAnswers() { return static_cast<int>(g_answers.size() + g_inputs.size() + g_paths.size()); }

void Clear()
{
    g_answers.clear();
    g_inputs.clear();
    g_paths.clear();
    g_shown.clear();
}

} // namespace dialogscript
} // namespace platform
