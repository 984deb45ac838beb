#include "platform/Dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QStyle>

#include "platform/KeyPresses.h"
#include "platform/BusyCursor.h"
#include "platform/Labels.h"
#include "platform/TickGate.h"

namespace platform {

namespace {

// Globals of the dialog module: the test script's queues and its record.
bool g_scripted = false;
// A queued answer: a button, or the key that answers (Return, Escape).
struct ScriptedAnswer {
    BoxAnswer Button = BoxAnswer::Ok;
    enum class By { Button, Return, Escape } How = By::Button;
};
std::deque<ScriptedAnswer> g_answers;
std::deque<std::function<void()>> g_answerActions;   // beside each answer, maybe empty
std::deque<InputAnswer> g_inputs;
std::deque<std::function<void()>> g_inputActions;
std::deque<QString> g_paths;
std::deque<std::function<void()>> g_pathActions;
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

// What the test runs while its box is shown, with the box's tick gate as a real box has it.
void RunWhileShown(std::deque<std::function<void()>>& actions)
{
    if (actions.empty())
        return;
    const std::function<void()> whileShown = std::move(actions.front());
    actions.pop_front();
    if (whileShown) {
        TickGateScope gate(TickMode::Box);
        whileShown();
    }
}

QString ScriptedPath(dialogscript::DialogKind kind, const QString& caption, const QString& folder)
{
    const dialogscript::ShownDialog shown = Describe(kind, caption, folder);
    Record(shown);
    if (g_paths.empty())
        FailUnanswered(shown, "no path queued");
    QString path = g_paths.front();
    g_paths.pop_front();
    RunWhileShown(g_pathActions);
    return path;
}

// Return and Enter give the box's declared answer and Escape its safe one, whatever keys came
// before; a key held down answers once. The buttons take no focus, so that arrows and Tab never
// move the default onto another button, and a message box takes neither Space (which would press
// the focused button) nor arrows nor Tab. An input box keeps arrows and Space for its field; Tab
// has nowhere to go. Installed on the application while the box runs: the keys are answered before
// any widget of the box sees them.
class BoxKeys : public QObject {
public:
    BoxKeys(QDialog& box, bool hasField, std::function<void()> onReturn, std::function<void()> onEscape)
        : box_(box), hasField_(hasField), onReturn_(std::move(onReturn)), onEscape_(std::move(onEscape))
    {
        for (QPushButton* button : box.findChildren<QPushButton*>())
            Quieten(button);
        // The keys down stay down: the one that opened the box never answers it, and the one that
        // answers it does nothing in the window beneath, until they are released.
        qApp->installEventFilter(this);
    }
    ~BoxKeys() override { qApp->removeEventFilter(this); }
    BoxKeys(const BoxKeys&) = delete;
    BoxKeys& operator=(const BoxKeys&) = delete;

    static void Quieten(QPushButton* button)
    {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != &box_)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (IsNewKeyPress(*key) && onReturn_)
                onReturn_();
            return true;
        case Qt::Key_Escape:
            if (IsNewKeyPress(*key) && onEscape_)
                onEscape_();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        case Qt::Key_Space:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            return !hasField_;
        default:
            return false;
        }
    }

private:
    QDialog& box_;
    bool hasField_;
    std::function<void()> onReturn_;
    std::function<void()> onEscape_;
};

} // namespace

namespace {

// The buttons of a box and what Return and Escape answer.
struct BoxChoice {
    BoxButtons Buttons = BoxButtons::Ok;
    BoxAnswer Default = BoxAnswer::Ok;
    BoxAnswer Escape = BoxAnswer::Ok;
};

BoxChoice ChoiceOfKind(QuestionKind kind)
{
    switch (kind) {
    case QuestionKind::Confirm: return {BoxButtons::YesNo, BoxAnswer::Yes, BoxAnswer::No};
    case QuestionKind::Destructive: return {BoxButtons::YesNo, BoxAnswer::No, BoxAnswer::No};
    case QuestionKind::Guard: return {BoxButtons::YesNoCancel, BoxAnswer::Cancel, BoxAnswer::Cancel};
    case QuestionKind::Keep: return {BoxButtons::YesNo, BoxAnswer::Yes, BoxAnswer::Yes};
    }
    return {BoxButtons::YesNo, BoxAnswer::No, BoxAnswer::No};
}

// A box asked with plain buttons gets the safe answers: nothing declared it harmless.
BoxChoice ChoiceOfButtons(BoxButtons buttons)
{
    switch (buttons) {
    case BoxButtons::YesNo: return ChoiceOfKind(QuestionKind::Destructive);
    case BoxButtons::YesNoCancel: return ChoiceOfKind(QuestionKind::Guard);
    case BoxButtons::Ok: break;
    }
    return {BoxButtons::Ok, BoxAnswer::Ok, BoxAnswer::Ok};
}

QMessageBox::StandardButton StandardOf(BoxAnswer answer)
{
    switch (answer) {
    case BoxAnswer::Yes: return QMessageBox::Yes;
    case BoxAnswer::No: return QMessageBox::No;
    case BoxAnswer::Cancel: return QMessageBox::Cancel;
    case BoxAnswer::Ok: break;
    }
    return QMessageBox::Ok;
}

QRect AvailableScreenArea(const QWidget* parent)
{
    const QScreen* screen = parent != nullptr ? parent->screen() : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Room a box needs around its text: title bar, margins, icon row and buttons.
constexpr int kBoxFrameAllowance = 220;

// The widest a box may be: Qt's message box never grows past its own limit (the screen's width
// up to 1024 pixels, else that width less 480, at most 1000) and squeezes what is wider, so a
// text must fit within it; nor is a box wider than 80 % of the screen.
int BoxWidthLimit(const QRect& area)
{
    const int qtLimit = area.width() <= 1024 ? area.width() : std::min(area.width() - 480, 1000);
    return std::min(qtLimit, area.width() * 8 / 10);
}

// The box's width beside its text: margins, the icon and the space after it.
int RoomBesideText(QMessageBox& box)
{
    int room = 16;   // a few pixels of slack
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        room += margins.left() + margins.right() + std::max(0, grid->horizontalSpacing());
    }
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")); icon != nullptr)
        room += icon->sizeHint().width();
    return room;
}

// A text with a line too wide for the box, or too tall for the screen (a report of thousands of
// lines), is shown in a read-only text view in place of the box's label: its lines wrap within
// the view (at a word boundary, or anywhere in a word or value longer than a line) and it scrolls
// vertically when taller than the screen allows, so that every line shows whole and the box and
// its buttons stay on the screen. The view is never wider than the box.
void ShowTextInView(QMessageBox& box, const QString& text, int widest, int textLimit, int roomHeight)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (label == nullptr || grid == nullptr)
        return;
    const int index = grid->indexOf(label);
    if (index < 0)
        return;
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(label);
    label->hide();

    auto* view = new QTextEdit(&box);
    view->setObjectName(QStringLiteral("velorane_msgbox_text"));
    view->setReadOnly(true);
    view->setAcceptRichText(false);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Return, Space and Escape keep answering the box.
    view->setFocusPolicy(Qt::NoFocus);
    view->setFrameShape(QFrame::NoFrame);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, box.palette().color(QPalette::Window));
    view->setPalette(palette);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->document()->setDocumentMargin(2);
    view->setPlainText(text);

    const int scrollBar = box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int width = std::min(widest + 8 + scrollBar, textLimit);
    // Measured on a copy laid out at the width the text will have: without a scroll bar when it
    // fits, else beside one.
    QTextDocument measure;
    measure.setDefaultFont(view->font());
    measure.setDocumentMargin(view->document()->documentMargin());
    measure.setDefaultTextOption(view->document()->defaultTextOption());
    measure.setPlainText(text);
    measure.setTextWidth(width);
    int height = static_cast<int>(std::ceil(measure.size().height()));
    if (height > roomHeight)
        height = roomHeight;
    view->setFixedSize(width, height);
    grid->addWidget(view, row, column, rowSpan, columnSpan);
}

BoxAnswer RunMessageBox(QWidget* parent, const QString& headline, const QString& text, BoxIcon icon,
                        const BoxChoice& choice)
{
    const BusyCursorPause waitingForTheUser;
    if (g_scripted) {
        dialogscript::ShownDialog shown = Describe(dialogscript::DialogKind::MessageBox, headline, text);
        shown.Icon = icon;
        shown.Buttons = choice.Buttons;
        shown.DefaultAnswer = choice.Default;
        shown.EscapeAnswer = choice.Escape;
        Record(shown);
        if (g_answers.empty())
            FailUnanswered(shown, "no answer queued");
        const ScriptedAnswer queued = g_answers.front();
        g_answers.pop_front();
        RunWhileShown(g_answerActions);
        const BoxAnswer answer = queued.How == ScriptedAnswer::By::Return ? choice.Default
            : queued.How == ScriptedAnswer::By::Escape                   ? choice.Escape
                                                                          : queued.Button;
        if (!AnswerFits(answer, choice.Buttons))
            FailUnanswered(shown, "the queued answer is not one of its buttons");
        return answer;
    }

    QMessageBox box(parent);
    box.setWindowTitle(headline);
    // File, film and suite names must show as typed, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case BoxIcon::Caution: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case BoxIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (choice.Buttons) {
    case BoxButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case BoxButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case BoxButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    }
    box.setDefaultButton(StandardOf(choice.Default));
    box.setEscapeButton(StandardOf(choice.Escape));
    QAbstractButton* const defaultButton = box.button(StandardOf(choice.Default));
    QAbstractButton* const escapeButton = box.button(StandardOf(choice.Escape));
    // The texts carry their own line breaks; Qt would wrap them again at about 500 pixels,
    // breaking sentences mid-line. The label gets the width of its longest line instead, when
    // the box can be that wide and the text fits the screen's height; otherwise the text goes
    // into a view that wraps and scrolls.
    const QRect area = AvailableScreenArea(parent);
    const int textLimit = BoxWidthLimit(area) - RoomBesideText(box);
    const int roomHeight = std::max(120, area.height() - kBoxFrameAllowance);
    const QFontMetrics metrics(box.font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int labelWidth = widest + 8;
    const int textHeight = labelWidth <= textLimit
        ? metrics.boundingRect(QRect(0, 0, labelWidth, 1 << 24), Qt::TextWordWrap | Qt::AlignLeft, text).height()
        : roomHeight + 1;
    if (labelWidth <= textLimit && textHeight <= roomHeight) {
        // Set before the box is laid out for good: a style change rebuilds the box's layout.
        box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: ") + QString::number(labelWidth)
                          + QStringLiteral("px; }"));
    } else {
        ShowTextInView(box, text, widest, textLimit, roomHeight);
    }
    int clicked = 0;
    {
        BoxKeys keys(box, false, [defaultButton] { defaultButton->click(); },
                     [escapeButton] { escapeButton->click(); });
        TickGateScope gate(TickMode::Box);
        clicked = box.exec();
    }
    switch (choice.Buttons) {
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

// The input box lays its buttons out when it is first shown: "Annuler" is taken away then.
class CancelButtonRemover : public QObject {
public:
    explicit CancelButtonRemover(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = watched->findChild<QDialogButtonBox*>()) {
                if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) {
                    box->removeButton(cancel);
                    cancel->deleteLater();
                }
            }
        }
        return false;
    }
};


// Room beside an input box's prompt and field: the field's frame and the box's margins.
constexpr int kFieldAllowance = 60;

// The widest an input box may be.
int InputBoxWidthLimit(const QWidget* parent)
{
    return AvailableScreenArea(parent).width() * 9 / 10;
}

// Wide enough for the title (the window manager's bar also holds an icon and its buttons), for
// the prompt's lines and for the proposed text, or 60 characters, whichever is wider; never
// wider than the screen.
void WidenInputBox(QInputDialog& dialog, const QString& headline, const QString& prompt, const QString& initialText)
{
    const QFontMetrics metrics(dialog.font());
    QFont titleFont = dialog.font();
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    constexpr int kTitleBarAllowance = 160;   // icon and the window's buttons
    int forPrompt = 0;
    for (const QString& line : prompt.split(QLatin1Char('\n')))
        forPrompt = std::max(forPrompt, metrics.horizontalAdvance(line) + kFieldAllowance);
    const int forText =
        std::max(metrics.horizontalAdvance(initialText), metrics.horizontalAdvance(QLatin1Char('x')) * 60)
        + kFieldAllowance;
    const int forTitle = titleMetrics.horizontalAdvance(headline) + kTitleBarAllowance;
    const int width = std::min(std::max({dialog.sizeHint().width(), forPrompt, forText, forTitle}),
                               InputBoxWidthLimit(dialog.parentWidget()));
    dialog.setMinimumWidth(width);
    dialog.resize(width, dialog.sizeHint().height());
}

} // namespace

BoxAnswer ShowMessageBox(QWidget* parent, const QString& headline, const QString& text, BoxIcon icon,
                         BoxButtons buttons)
{
    return RunMessageBox(parent, headline, text, icon, ChoiceOfButtons(buttons));
}

BoxAnswer ShowMessageBox(QWidget* parent, const QString& headline, const QString& text, BoxIcon icon,
                         Question question)
{
    return RunMessageBox(parent, headline, text, icon, ChoiceOfKind(KindOfQuestion(question)));
}

InputAnswer AskInputLine(QWidget* parent, const QString& headline, const QString& prompt, const QString& initialText,
                         InputButtons buttons)
{
    const BusyCursorPause waitingForTheUser;
    if (g_scripted) {
        dialogscript::ShownDialog shown = Describe(dialogscript::DialogKind::InputLine, headline, prompt);
        shown.InitialText = initialText;
        shown.Inputs = buttons;
        Record(shown);
        if (g_inputs.empty())
            FailUnanswered(shown, "no input queued");
        InputAnswer answer = g_inputs.front();
        g_inputs.pop_front();
        RunWhileShown(g_inputActions);
        return answer;
    }

    QInputDialog dialog(parent);
    dialog.setWindowTitle(headline);
    dialog.setInputMode(QInputDialog::TextInput);
    // A prompt line wider than the box can be (a long folder or table name) is broken, so that
    // none of it is cut at the box's edge.
    const QString shownPrompt = WrappedLines(prompt, dialog.font(), InputBoxWidthLimit(parent) - kFieldAllowance).join(QLatin1Char('\n'));
    dialog.setLabelText(shownPrompt);
    dialog.setTextValue(initialText);
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    if (buttons == InputButtons::OkOnly)
        dialog.installEventFilter(new CancelButtonRemover(&dialog));
    WidenInputBox(dialog, headline, shownPrompt, initialText);
    int result = 0;
    {
        // The typed text is what Return confirms; Escape leaves it unconfirmed.
        BoxKeys keys(dialog, true, [&dialog] { dialog.accept(); }, [&dialog] { dialog.reject(); });
        TickGateScope gate(TickMode::Box);
        result = dialog.exec();
    }
    InputAnswer answer;
    answer.Confirmed = (result == QDialog::Accepted);
    answer.Text = dialog.textValue();
    return answer;
}

QString AskOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    const BusyCursorPause waitingForTheUser;
    if (g_scripted)
        return ScriptedPath(dialogscript::DialogKind::OpenFile, caption, folder);
    TickGateScope gate(TickMode::Box);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString AskSaveFile(QWidget* parent, const QString& caption, const QString& pathOrFolder, const QString& filter)
{
    const BusyCursorPause waitingForTheUser;
    if (g_scripted)
        return ScriptedPath(dialogscript::DialogKind::SaveFile, caption, pathOrFolder);
    TickGateScope gate(TickMode::Box);
    // The callers ask about an existing file themselves, in the program's words: one question.
    return QFileDialog::getSaveFileName(parent, caption, pathOrFolder, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString AskFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    const BusyCursorPause waitingForTheUser;
    if (g_scripted)
        return ScriptedPath(dialogscript::DialogKind::Folder, caption, folder);
    TickGateScope gate(TickMode::Box);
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
void QueueAnswer(BoxAnswer answer) { QueueAnswer(answer, nullptr); }
void QueueAnswer(BoxAnswer answer, std::function<void()> whileShown)
{
    g_answers.push_back(ScriptedAnswer{answer, ScriptedAnswer::By::Button});
    g_answerActions.push_back(std::move(whileShown));
}
void QueueReturn(std::function<void()> whileShown)
{
    g_answers.push_back(ScriptedAnswer{BoxAnswer::Ok, ScriptedAnswer::By::Return});
    g_answerActions.push_back(std::move(whileShown));
}
void QueueEscape(std::function<void()> whileShown)
{
    g_answers.push_back(ScriptedAnswer{BoxAnswer::Ok, ScriptedAnswer::By::Escape});
    g_answerActions.push_back(std::move(whileShown));
}
void QueueInput(const QString& text, bool confirmed, std::function<void()> whileShown)
{
    g_inputs.push_back(InputAnswer{text, confirmed});
    g_inputActions.push_back(std::move(whileShown));
}
void QueuePath(const QString& path, std::function<void()> whileShown)
{
    g_paths.push_back(path);
    g_pathActions.push_back(std::move(whileShown));
}
const std::vector<ShownDialog>& Shown() { return g_shown; }
int PendingAnswers() { return static_cast<int>(g_answers.size() + g_inputs.size() + g_paths.size()); }

void Clear()
{
    g_answers.clear();
    g_answerActions.clear();
    g_inputs.clear();
    g_inputActions.clear();
    g_paths.clear();
    g_pathActions.clear();
    g_shown.clear();
}

} // namespace dialogscript
} // namespace platform
