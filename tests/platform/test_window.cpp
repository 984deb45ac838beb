/*
 * Qt Test cases for the platform layer's windows, run against real Qt widgets: the start-up
 * environment, translated button captions, message boxes, input lines, modal windows and close
 * requests, the clipboard, eliding labels, scripted boxes and busy cursor scopes. main passes a
 * fixed argument list to StartApplicationEnvironment, which creates the QApplication, and then
 * runs WindowTest with the real command line. A test that opens a box first registers a
 * WhenModalShown callback and then makes the blocking call. The callback inspects the box and
 * answers it, and that answer is what lets the blocking call return. init and cleanup mark the
 * main loop as running around each test, so the tick-mode checks see a box opened over a running
 * program switch the mode to MemoTicks and then back to Full.
 */
#include <clocale>
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "platform/Application.h"
#include "platform/BusyCursor.h"
#include "platform/CloseRequest.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/Labels.h"
#include "platform/ModalRunner.h"
#include "platform/TickGate.h"
#include "tests/platform/ModalTestSupport.h"

using namespace platform;

namespace {

using testsupport::WhenModalShown;

QAbstractButton* StandardButton(QWidget* box, QDialogButtonBox::StandardButton which)
{
    auto* buttons = box->findChild<QDialogButtonBox*>();
    return buttons != nullptr ? buttons->button(which) : nullptr;
}

// A window that, like the editor, refuses the first close to ask a question.
class AskingDialog : public QDialog {
public:
    // Counts every closeEvent, whether it was refused or let through. After two Escapes the test
    // expects 2: the first was refused and the second closed the window.
    int CloseRequests = 0;
protected:
    // The first request is ignored and returns at once, so the window stays open. The second and
    // later requests go to QDialog's own handler, which lets the window close. Trace: the first
    // Escape sets CloseRequests to 1 and is refused; the second sets it to 2 and the dialog ends
    // Rejected.
    void closeEvent(QCloseEvent* e) override
    {
        ++CloseRequests;
        if (CloseRequests == 1) {
            // ignore() is what keeps the window open. The return that follows keeps
            // QDialog::closeEvent from running and accepting the same event.
            e->ignore();
            return;
        }
        QDialog::closeEvent(e);
    }
};

} // namespace

// Each private slot is a test case that QTest::qExec runs in declaration order. A slot with a
// _data twin runs once per row of that twin's table.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test and cleanup after it. The main-loop flag is set only for
    // the length of one test, so no test inherits it from another.
    void init() { SetMainLoopRunning(true); }
    void cleanup() { SetMainLoopRunning(false); }

    // Checks what StartApplicationEnvironment in main set up before any test ran: the numeric
    // locale, the quit-on-close flag and the raw arguments.
    void startEnvironment()
    {
        // Numbers are written with "." whatever the user's locale.
        QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
        // Both the locale's name and the C library's decimal point are checked, so any formatting
        // through printf-style calls writes "9.5" and not "9,5".
        QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray("."));
        // Closing the last window must not quit the application, because these tests open and
        // close many windows one after another.
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        // The program's arguments as typed, even one that Qt takes for its own option: a
        // database may be named like one.
        QCOMPARE(RawProgramArguments(), QStringList({QStringLiteral("-widgetcount"), QStringLiteral("Mon film.db"),
                                                     QStringLiteral("scale=2")}));
    }

    // Each row gives a locale and the captions expected on Yes, No and Cancel, where "&" marks the
    // mnemonic letter. A row whose Yes caption is "&Yes" is one in which no translation is
    // expected to load.
    void buttonCaptions_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("fr") << "fr_FR" << "&Oui" << "&Non" << "Annuler";
        QTest::newRow("fr-CA") << "fr_CA" << "&Oui" << "&Non" << "Annuler";
        QTest::newRow("de") << "de_DE" << "&Ja" << "&Nein" << "Abbrechen";
        QTest::newRow("it") << "it_IT" << QString::fromUtf8("&Sì") << "&No" << "Annulla";
        QTest::newRow("es") << "es_ES" << QString::fromUtf8("&Sí") << "&No" << "Cancelar";
        QTest::newRow("en") << "en_GB" << "&Yes" << "&No" << "Cancel";
        // Languages the program does not speak get English, even where Qt has a translation.
        QTest::newRow("ja") << "ja_JP" << "&Yes" << "&No" << "Cancel";
        // Portuguese and the C locale both fall back to the built-in English captions.
        QTest::newRow("pt") << "pt_BR" << "&Yes" << "&No" << "Cancel";
        QTest::newRow("C") << "C" << "&Yes" << "&No" << "Cancel";
    }

    // Loads translations into a local translator and installs it only if loading succeeded. It
    // then opens a Yes/No/Cancel box, reads the three captions and clicks Cancel to end the box.
    // The translator is removed before the comparison, because a failing QCOMPARE returns from the
    // test and would otherwise leave the translator installed for the tests that follow.
    void buttonCaptions()
    {
        QFETCH(QString, locale);
        QFETCH(QString, yes);
        QFETCH(QString, no);
        QFETCH(QString, cancel);
        QTranslator translator;
        const bool loaded = LoadButtonTranslations(translator, QLocale(locale));
        // Loading must succeed exactly for the rows whose Yes caption differs from "&Yes". For
        // example, "fr_FR" expects true, while "ja_JP" expects false and uses the English
        // captions.
        QCOMPARE(loaded, yes != QStringLiteral("&Yes"));
        if (loaded)
            QCoreApplication::installTranslator(&translator);
        QStringList captions;
        WhenModalShown<QDialog>([&](QDialog* box) {
            for (auto which : {QDialogButtonBox::Yes, QDialogButtonBox::No, QDialogButtonBox::Cancel}) {
                QAbstractButton* b = StandardButton(box, which);
                captions << (b != nullptr ? b->text() : QStringLiteral("<none>"));
            }
            // The Cancel click ends the modal box, which lets ShowMessageBox return. At that point
            // the translator is still installed.
            StandardButton(box, QDialogButtonBox::Cancel)->click();
        });
        ShowMessageBox(nullptr, QStringLiteral("Timer labo photo"), QStringLiteral("?"), BoxIcon::Caution,
                       BoxButtons::YesNoCancel);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(captions, QStringList({yes, no, cancel}));
    }

    // Over the main loop, a box lets the countdown tick behind it.
    void messageBoxShowsPlainTextAndLetsTheCountdownTick()
    {
        // The text contains tags, an entity, « » quotes and a newline. It must come back from the
        // box unchanged, and the box must use PlainText, which shows the markup is displayed
        // literally rather than rendered.
        const QString text = QStringLiteral("Supprimer « <b>Tri-X</b> &amp; co » ?\nLigne 2");
        bool checked = false;
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("Enregistrer"));
            QCOMPARE(box->text(), text);
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QCOMPARE(box->icon(), QMessageBox::Warning);
            // A YesNo question must have exactly two buttons.
            QCOMPARE(box->findChild<QDialogButtonBox*>()->buttons().size(), 2);
            // While the box waits, the countdown runs in MemoTicks mode. The check after the box
            // returns expects Full again.
            QCOMPARE(CurrentTickMode(), TickMode::MemoTicks);
            checked = true;
            StandardButton(box, QDialogButtonBox::No)->click();
        });
        QCOMPARE(ShowMessageBox(nullptr, QStringLiteral("Enregistrer"), text, BoxIcon::Caution, BoxButtons::YesNo),
                 BoxAnswer::No);
        QVERIFY(checked);
        QCOMPARE(CurrentTickMode(), TickMode::Full);
    }

    // Enums are stored as ints because the table holds plain columns. shownIcon is the QMessageBox
    // icon expected for the BoxIcon in that row: Caution maps to Warning, Stop to Critical,
    // Information to Information and None to NoIcon.
    void messageBoxAnswers_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("shownIcon");
        QTest::newRow("yes-no, Escape") << int(BoxIcon::Caution) << int(BoxButtons::YesNo) << int(Qt::Key_Escape)
                                        << int(BoxAnswer::No) << int(QMessageBox::Warning);
        // Plain Yes/No buttons: nothing declared the question harmless, so Return answers No.
        QTest::newRow("yes-no, Return") << int(BoxIcon::Caution) << int(BoxButtons::YesNo) << int(Qt::Key_Return)
                                        << int(BoxAnswer::No) << int(QMessageBox::Warning);
        // With a Cancel button present, Escape answers Cancel rather than No.
        QTest::newRow("yes-no-cancel, Escape") << int(BoxIcon::Caution) << int(BoxButtons::YesNoCancel)
                                               << int(Qt::Key_Escape) << int(BoxAnswer::Cancel)
                                               << int(QMessageBox::Warning);
        // A box with a single OK button answers Ok to Return and also to Escape, as the next row
        // shows.
        QTest::newRow("stop, Return") << int(BoxIcon::Stop) << int(BoxButtons::Ok) << int(Qt::Key_Return)
                                      << int(BoxAnswer::Ok) << int(QMessageBox::Critical);
        QTest::newRow("information, Escape") << int(BoxIcon::Information) << int(BoxButtons::Ok)
                                             << int(Qt::Key_Escape) << int(BoxAnswer::Ok)
                                             << int(QMessageBox::Information);
        // A question with no icon still answers No to Return, the same as the Caution row.
        QTest::newRow("plain question, Return") << int(BoxIcon::None) << int(BoxButtons::YesNo) << int(Qt::Key_Return)
                                                << int(BoxAnswer::No) << int(QMessageBox::NoIcon);
    }

    // The key press answers and closes the box. For that reason the icon is read inside the
    // callback, before the key is sent.
    void messageBoxAnswers()
    {
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, key);
        QFETCH(int, answer);
        QFETCH(int, shownIcon);
        // -1 stays only if the callback never ran. It matches none of QMessageBox's icon values,
        // which start at 0.
        int seenIcon = -1;
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            seenIcon = int(box->icon());
            QTest::keyClick(box, Qt::Key(key));
        });
        QCOMPARE(int(ShowMessageBox(nullptr, QStringLiteral("T"), QStringLiteral("x"), BoxIcon(icon),
                                    BoxButtons(buttons))),
                 answer);
        QCOMPARE(seenIcon, shownIcon);
    }

    // Runs two rounds. In the first, the text is edited and the dialog is accepted, so Confirmed
    // is true and the edited text is returned. In the second, text is typed and Escape is pressed,
    // so Confirmed is false but the typed text still comes back.
    void inputLine()
    {
        WhenModalShown<QInputDialog>([&](QInputDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Copier le scénario"));
            QCOMPARE(dialog->textValue(), QStringLiteral("Ilford <HP5>"));
            // Every label in the dialog must be plain text, so the prompt's "<i>" is shown as
            // typed.
            for (QLabel* label : dialog->findChildren<QLabel*>())
                QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(CurrentTickMode(), TickMode::MemoTicks);
            dialog->setTextValue(QStringLiteral("Copie de HP5"));
            dialog->accept();
        });
        InputAnswer a = AskInputLine(nullptr, QStringLiteral("Copier le scénario"),
                                     QStringLiteral("Nom de « <i>HP5</i> »"), QStringLiteral("Ilford <HP5>"));
        QVERIFY(a.Confirmed);
        QCOMPARE(a.Text, QStringLiteral("Copie de HP5"));

        WhenModalShown<QInputDialog>([&](QInputDialog* dialog) {
            dialog->setTextValue(QStringLiteral("REMP"));
            // Escape is sent to the line edit, the widget that holds the keyboard focus in the
            // dialog.
            QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Escape);
        });
        a = AskInputLine(nullptr, QStringLiteral("Réinitialiser"), QStringLiteral("Tapez REINITIALISER"), QString());
        QVERIFY(!a.Confirmed);
        // The text is returned even when the dialog was not confirmed: "REMP" comes back with
        // Confirmed false.
        QCOMPARE(a.Text, QStringLiteral("REMP"));
        QCOMPARE(CurrentTickMode(), TickMode::Full);
    }

    // RunModalWindow must show the window parented to the opener and centred on it. Escape must
    // behave like the close button, which AskingDialog refuses the first time. The countdown runs
    // in the tick mode passed to the call and returns to Full afterwards. The same window must
    // also be able to run a second time.
    void modalWindowIsCentredEscapeClosesLikeTheCloseButton()
    {
        QWidget opener;
        opener.setGeometry(100, 80, 800, 600);
        opener.show();
        QVERIFY(QTest::qWaitForWindowExposed(&opener));

        AskingDialog dialog;
        dialog.setFixedSize(200, 100);
        auto* field = new QLineEdit(&dialog);
        field->setGeometry(10, 10, 100, 24);
        QPoint centre;
        // The value starts as Full, so a MemoTicks reading can only come from inside the callback.
        TickMode during = TickMode::Full;
        bool openAfterFirstEscape = false;
        WhenModalShown<AskingDialog>([&](AskingDialog* d) {
            centre = d->geometry().center();
            during = CurrentTickMode();
            // The offscreen platform does not always activate a new window by itself; a window
            // manager does. Window shortcuts only reach the active window.
            d->activateWindow();
            if (!QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }))
                qWarning("the modal window never became active");
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Escape);   // refused by the window, as its close button would be
            // Visibility is recorded between the two Escapes. The refused first Escape must leave
            // the window shown.
            openAfterFirstEscape = d->isVisible();
            QTest::keyClick(field, Qt::Key_Escape);
        });
        // The third argument is the tick mode expected while the window is open; the callback
        // recorded that mode in `during`.
        const int result = RunModalWindow(dialog, &opener, TickMode::MemoTicks);
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(dialog.CloseRequests, 2);
        QVERIFY(openAfterFirstEscape);
        QCOMPARE(during, TickMode::MemoTicks);
        QCOMPARE(CurrentTickMode(), TickMode::Full);
        // After the run, the dialog keeps the opener as its parent and is still a top-level
        // window, not a child widget.
        QCOMPARE(dialog.parentWidget(), &opener);
        QVERIFY(dialog.isWindow());
        const QPoint expected = opener.frameGeometry().center();
        // Allows up to 40 pixels of combined horizontal and vertical offset from the opener's
        // frame centre. For example, a centre off by (15, 20) gives 35 and passes, while (30, 20)
        // gives 50 and fails.
        QVERIFY2((centre - expected).manhattanLength() <= 40,
                 qPrintable(QStringLiteral("centre %1,%2 instead of %3,%4")
                                .arg(centre.x()).arg(centre.y()).arg(expected.x()).arg(expected.y())));

        // The same window opened a second time behaves the same.
        WhenModalShown<AskingDialog>([&](AskingDialog* d) { d->accept(); });
        // This second call passes no tick mode and checks only that an accept() ends the run with
        // Accepted.
        QCOMPARE(RunModalWindow(dialog, &opener), int(QDialog::Accepted));
    }

    // SetCloseRequestHandler's callback must be asked on each way out, and a false answer must
    // keep the window open. The ways tested are Escape in a field, close(), and Escape sent to the
    // window itself. Three refusals and one allowed close() make 4 questions, and the run ends
    // Rejected.
    void closeRequestHandlerAsksOnEveryWayOut()
    {
        QWidget opener;
        opener.setGeometry(100, 80, 800, 600);
        opener.show();
        QVERIFY(QTest::qWaitForWindowExposed(&opener));

        QDialog dialog;
        dialog.setFixedSize(200, 100);
        auto* field = new QLineEdit(&dialog);
        field->setGeometry(10, 10, 100, 24);
        int asked = 0;
        bool allow = false;
        // The lambda holds `asked` and `allow` by reference, so the test can count the questions
        // and change the answer while the window is open.
        SetCloseRequestHandler(dialog, [&] {
            ++asked;
            return allow;
        });
        bool openAfterRefusals = false;
        WhenModalShown<QDialog>([&](QDialog* d) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Escape);
            d->close();
            QTest::keyClick(d, Qt::Key_Escape);   // straight to the window: no reject() behind the question
            openAfterRefusals = d->isVisible();
            // Only this fourth way out is allowed, so it closes the window.
            allow = true;
            d->close();
        });
        QCOMPARE(RunModalWindow(dialog, &opener), int(QDialog::Rejected));
        QVERIFY(openAfterRefusals);
        QCOMPARE(asked, 4);

        // A window that saved closes through accept() without the question.
        allow = false;
        WhenModalShown<QDialog>([&](QDialog* d) { d->accept(); });
        QCOMPARE(RunModalWindow(dialog, &opener), int(QDialog::Accepted));
        QCOMPARE(asked, 4);
    }

    void clipboard()
    {
        // With the text read straight back from the application clipboard, the accented characters
        // must survive unchanged.
        SetClipboardText(QStringLiteral("Temps corrigé : 9 min 30 s"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Temps corrigé : 9 min 30 s"));
    }

    // A label shows a value of any length: on one line, whole when it fits, else its beginning
    // and "…" within the label's width, followed again when the label is resized; on several
    // lines, a word longer than a line breaks anywhere and a text too tall ends with "…". Its
    // text() stays whole.
    void elidingLabelNeverCutsSilently()
    {
        QWidget window;
        window.resize(700, 200);
        auto* label = new ElidingLabel(&window);
        label->setGeometry(10, 10, 200, 22);
        // The value is "Durée totale : " followed by 50 nines, far wider than the 200-pixel label.
        const QString value = QStringLiteral("Durée totale : ") + QString(50, QLatin1Char('9'));
        label->setText(value);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(label->text(), value);
        // ShownLabelText gives what the label displays, which here differs from text(): the value
        // is elided.
        QString shown = ShownLabelText(label);
        QVERIFY2(shown.endsWith(QStringLiteral("…")) && shown.startsWith(QStringLiteral("Durée totale : 99")),
                 qPrintable(shown));
        // The elided form, including the "…", must fit within the label's width.
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(shown) <= label->width());
        QVERIFY(!label->grab().isNull());   // painted elided

        // At 690 pixels the whole value fits. The label shows it without "…", which shows the
        // elision is recomputed on resize.
        label->resize(690, 22);
        QCOMPARE(ShownLabelText(label), value);
        // Right alignment still keeps the beginning of the value and elides its end.
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->resize(120, 22);
        QVERIFY(ShownLabelText(label).endsWith(QStringLiteral("…")));

        label->setText(QStringLiteral("Court"));
        QCOMPARE(ShownLabelText(label), QStringLiteral("Court"));
        QCOMPARE(label->textFormat(), Qt::PlainText);

        // Several lines: the number longer than a line breaks anywhere; too tall, the last line
        // shown ends with "…".
        label->setText(value);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        label->resize(120, 200);
        shown = ShownLabelText(label);
        // Removes newlines and spaces, so the wrapped display can be compared with the value
        // wherever the breaks fell.
        const auto squeezed = [](QString t) { return t.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')); };
        QCOMPARE(squeezed(shown), squeezed(value));
        // At least two newlines means the value took at least three lines at 120 pixels.
        QVERIFY(shown.count(QLatin1Char('\n')) >= 2);
        for (const QString& line : shown.split(QLatin1Char('\n')))
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(line) <= label->width(), qPrintable(line));
        // At 40 pixels tall, at most three lines fit, and the last one shown must end with "…".
        label->resize(120, 40);
        shown = ShownLabelText(label);
        QVERIFY2(shown.endsWith(QStringLiteral("…")) && shown.count(QLatin1Char('\n')) <= 2, qPrintable(shown));
        QVERIFY(!label->grab().isNull());
        // A text of two lines that fits is shown unchanged, including its own newline.
        label->setText(QStringLiteral("Deux lignes\nqui tiennent"));
        QCOMPARE(ShownLabelText(label), label->text());
    }

    // With scripting enabled and Yes queued, ShowMessageBox returns Yes without creating any
    // top-level window. SetClipboardText is only recorded, and Shown() then holds two entries: the
    // box and the clipboard write. Clear runs before and after, so no queued answer or record
    // carries over into another test.
    void scriptedBoxesShowNothingEvenWithAnApplication()
    {
        dialogscript::Clear();
        dialogscript::Enable(true);
        dialogscript::QueueAnswer(BoxAnswer::Yes);
        const int windowsBefore = int(QApplication::topLevelWidgets().size());
        QCOMPARE(ShowMessageBox(nullptr, QStringLiteral("T"), QStringLiteral("x"), BoxIcon::Caution, BoxButtons::YesNo),
                 BoxAnswer::Yes);
        SetClipboardText(QStringLiteral("recorded only"));
        // The text written while scripting is on does not reach the application clipboard.
        QVERIFY(QGuiApplication::clipboard()->text() != QStringLiteral("recorded only"));
        QCOMPARE(int(QApplication::topLevelWidgets().size()), windowsBefore);
        QCOMPARE(dialogscript::Shown().size(), size_t(2));
        dialogscript::Enable(false);
        dialogscript::Clear();
    }

    // Scopes nest and end on every path; whatever waits for the user (a box, a real window run
    // modally) waits without the busy cursor, which comes back for the work after it.
    void busyCursorScopesNestAndStandAsideForTheUser()
    {
        // Counts the override cursor stack by popping entries until none is left, then pushes the
        // same number back. Each restored level is a wait cursor, the shape the outer scope is
        // checked to show.
        const auto cursorDepth = [] {
            // The application's override stack, counted by taking it apart and putting it back.
            int depth = 0;
            while (QGuiApplication::overrideCursor() != nullptr) {
                QGuiApplication::restoreOverrideCursor();
                ++depth;
            }
            for (int i = 0; i < depth; ++i)
                QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            return depth;
        };
        // The counter is read before the scopes start. Four scopes show the cursor below: outer,
        // failingWork's inner, inner, and itsWork. That is why the last check expects the start
        // value + 4.
        const int64_t shown = BusyCursorsShown();
        {
            const BusyCursorScope outer;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            // The scope ends when the lambda returns false, so depth falls back to 1 right after
            // the call.
            const auto failingWork = [] {
                const BusyCursorScope inner;
                return false;
            };
            QVERIFY(!failingWork());
            QCOMPARE(cursorDepth(), 1);
            {
                const BusyCursorScope inner;
                QCOMPARE(cursorDepth(), 2);
                dialogscript::Clear();
                dialogscript::Enable(true);
                int depthWhileShown = -1;
                // The callback runs while the scripted box counts as shown. A depth of 0 there
                // means both open scopes stepped aside while the box waited.
                dialogscript::QueueAnswer(BoxAnswer::Ok, [&] { depthWhileShown = cursorDepth(); });
                ShowMessageBox(nullptr, QStringLiteral("T"), QStringLiteral("x"), BoxIcon::Information, BoxButtons::Ok);
                dialogscript::Enable(false);
                dialogscript::Clear();
                QCOMPARE(depthWhileShown, 0);
                // After the box, both levels are back: depth 2.
                QCOMPARE(cursorDepth(), 2);
                // A window run modally: its own work shows the cursor, its waiting does not.
                QDialog window;
                int depthWhileOpen = -1;
                int depthOfItsWork = -1;
                // Inside the modal window the waiting shows no busy cursor (depth 0), while a
                // scope opened for the window's own work gives depth 1.
                testsupport::WhenModalShown<QDialog>([&](QDialog* open) {
                    depthWhileOpen = cursorDepth();
                    {
                        const BusyCursorScope itsWork;
                        depthOfItsWork = cursorDepth();
                    }
                    open->accept();
                });
                // The window is run with no opener and the default tick mode. Only the cursor
                // depths matter here.
                RunModalWindow(window, nullptr);
                QCOMPARE(depthWhileOpen, 0);
                QCOMPARE(depthOfItsWork, 1);
                QCOMPARE(cursorDepth(), 2);
            }
            QCOMPARE(cursorDepth(), 1);
        }
        // Once the outer scope ends, no override cursor remains.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(BusyCursorsShown(), shown + 4);
    }
};

// The QApplication receives an argument list fixed here, while QTest::qExec receives the real
// command line. As a result, test selection and output options do not mix with the arguments under
// test.
int main(int argc, char** argv)
{
    // The program's start-up, given an argument that Qt also reads as its option and two more.
    // The platform comes from QT_QPA_PLATFORM.
    static char program[] = "platform_window_tests";
    // "-widgetcount" is also an option of Qt's own. startEnvironment checks that it still appears
    // among the program's raw arguments.
    static char qtOption[] = "-widgetcount";
    static char database[] = "Mon film.db";
    static char scale[] = "scale=2";
    // The arrays are static because a QApplication keeps using the argc and argv it was given for
    // as long as it exists.
    static char* fakeArgv[] = {program, qtOption, database, scale, nullptr};
    // The count is 4, the entries before the terminating nullptr.
    static int fakeArgc = 4;
    // The application lives in this unique_ptr until main returns, so it outlasts the whole test
    // run.
    std::unique_ptr<QApplication> app = StartApplicationEnvironment(fakeArgc, fakeArgv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window.moc"
