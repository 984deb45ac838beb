// The real boxes (offscreen): what Return, Enter and Escape answer for every question after
// arrows, Tab and Space,
// boxes that stay within the screen, input boxes wide enough for their text, the save dialog's
// single question, and Escape on an open drop-down list inside a window run modally.
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"
#include "platform/TickGate.h"
#include "tests/platform/ModalTestSupport.h"
#include "tests/support/BoxGeometry.h"
#include "tests/support/WindowArtifacts.h"

using namespace platform;

namespace {

using testsupport::WhenModalShown;

// Lets the window become active as a window manager would; window shortcuts reach only it.
void Activate(QWidget* w)
{
    // Requests activation and then waits up to QTest::qWaitFor's default timeout. On failure it
    // only warns, so the test goes on and fails by its own checks.
    w->activateWindow();
    if (!QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }))
        qWarning("the window never became active");
}

QRect ScreenArea()
{
    // The usable area of the primary screen. Under the configuration written in main, this comes
    // from the 1280 x 1024 screen.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

// Each test runs a real box and answers it through keys or clicks from a WhenModalShown callback,
// then checks the answer, the geometry or the text shown.
class BoxesTest : public QObject {
    Q_OBJECT
private slots:
    // The main-loop flag is raised only while one test runs, so boxes open as they would over the
    // running program.
    void init() { SetMainLoopRunning(true); }
    void cleanup() { SetMainLoopRunning(false); }

    // Every question of the program, after keys that must not change its answer: arrows, Tab and
    // Space (which gives no answer), then Return, Enter or Escape. Return and Enter give the
    // declared default, Escape the safe answer.
    void keysAnswerEveryQuestionAsDeclared_data()
    {
        QTest::addColumn<int>("question");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("answer");
        // There are eight key prefixes. Each row appends Return or keypad Enter for one answer row
        // and Escape for the other.
        const QList<QList<int>> before = {
            {}, {Qt::Key_Down}, {Qt::Key_Up, Qt::Key_Space}, {Qt::Key_Left}, {Qt::Key_Right, Qt::Key_Right},
            {Qt::Key_Tab}, {Qt::Key_Backtab, Qt::Key_Space}, {Qt::Key_Space, Qt::Key_Tab, Qt::Key_Down},
        };
        // Every Question from 0 up to QuestionCount - 1 gets 16 rows: 8 prefixes, each tried once
        // with Return or Enter and once with Escape.
        for (int q = 0; q < int(Question::QuestionCount); ++q) {
            const Question question = Question(q);
            // The starting No/No is what a Destructive question expects, so its case changes
            // nothing.
            BoxAnswer byReturn = BoxAnswer::No;
            BoxAnswer byEscape = BoxAnswer::No;
            // The kind decides the two answers. Confirm gives Yes to Return and No to Escape,
            // Destructive gives No to both, Guard gives Cancel to both, and Keep gives Yes to
            // both.
            switch (KindOfQuestion(question)) {
            case QuestionKind::Confirm: byReturn = BoxAnswer::Yes; break;
            case QuestionKind::Destructive: break;
            case QuestionKind::Guard: byReturn = byEscape = BoxAnswer::Cancel; break;
            case QuestionKind::Keep: byReturn = byEscape = BoxAnswer::Yes; break;
            }
            for (int b = 0; b < before.size(); ++b) {
                // Even prefixes end with Return and odd ones with Enter. For example, b = 0 gives
                // {Return}, and b = 5 gives {Tab, Enter}.
                const QList<int> last = b % 2 == 0 ? QList<int>{Qt::Key_Return} : QList<int>{Qt::Key_Enter};
                // Each row name combines the question and prefix numbers, for example "3 / keys 5
                // / Escape". The names must be unique, and the pair q, b keeps them so.
                const QByteArray name = QByteArray::number(q) + " / keys " + QByteArray::number(b);
                QTest::newRow((name + " / Return").constData()) << q << (before[b] + last) << int(byReturn);
                QTest::newRow((name + " / Escape").constData())
                    << q << (before[b] + QList<int>{Qt::Key_Escape}) << int(byEscape);
            }
        }
    }

    void keysAnswerEveryQuestionAsDeclared()
    {
        QFETCH(int, question);
        QFETCH(QList<int>, keys);
        QFETCH(int, answer);
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            // The box is activated first, because window shortcuts reach only the active window.
            Activate(box);
            // Through the window, as the window system delivers them: to the focused widget.
            for (int key : keys)
                QTest::keyClick(box->windowHandle(), Qt::Key(key),
                                key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        });
        // This ShowMessageBox takes a Question rather than buttons, so the answers depend on that
        // question's kind.
        QCOMPARE(int(ShowMessageBox(nullptr, QStringLiteral("Timer labo photo"), QStringLiteral("Réinitialiser ?"),
                                    BoxIcon::Caution, Question(question))),
                 answer);
    }

    // Boxes asked with plain buttons: the safe answer to Return and Escape, whatever came before.
    void keysAnswerPlainBoxesSafely_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("answer");
        const int yesNo = int(BoxButtons::YesNo);
        const int yesNoCancel = int(BoxButtons::YesNoCancel);
        const int ok = int(BoxButtons::Ok);
        // An arrow before Return does not change the No answer.
        QTest::newRow("yes/no, Left Return") << yesNo << QList<int>{Qt::Key_Left, Qt::Key_Return} << int(BoxAnswer::No);
        QTest::newRow("yes/no, Tab Space Escape")
            << yesNo << QList<int>{Qt::Key_Tab, Qt::Key_Space, Qt::Key_Escape} << int(BoxAnswer::No);
        // With Cancel present, two Up presses followed by Return still answer Cancel.
        QTest::newRow("yes/no/cancel, Up Up Return")
            << yesNoCancel << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Return} << int(BoxAnswer::Cancel);
        QTest::newRow("one button, Space Tab Return")
            << ok << QList<int>{Qt::Key_Space, Qt::Key_Tab, Qt::Key_Return} << int(BoxAnswer::Ok);
        // A single OK button answers Ok even to Escape.
        QTest::newRow("one button, Escape") << ok << QList<int>{Qt::Key_Escape} << int(BoxAnswer::Ok);
    }

    void keysAnswerPlainBoxesSafely()
    {
        QFETCH(int, buttons);
        QFETCH(QList<int>, keys);
        QFETCH(int, answer);
        // The flag starts true and is combined with the box's visibility after each Space, so one
        // Space that closes the box makes it false. Space must give no answer.
        bool openAfterSpace = true;
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            Activate(box);
            for (int key : keys) {
                // None of these rows uses Enter, so the keys are sent with no modifier.
                QTest::keyClick(box->windowHandle(), Qt::Key(key));
                if (key == Qt::Key_Space)
                    openAfterSpace = openAfterSpace && box->isVisible();
            }
        });
        QCOMPARE(int(ShowMessageBox(nullptr, QStringLiteral("Timer labo photo"), QStringLiteral("Continuer ?"),
                                    BoxIcon::Caution, BoxButtons(buttons))),
                 answer);
        QVERIFY(openAfterSpace);
    }

    // An input box and the confirmation-word box: Return confirms the typed text and Escape leaves
    // it unconfirmed, whatever Tab did before; arrows and Space stay the field's own.
    void keysAnswerInputBoxes_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("text");
        const int okCancel = int(InputButtons::OkCancel);
        const int okOnly = int(InputButtons::OkOnly);
        // The same four rows are built for both the OK/Cancel box and the confirmation-word box
        // with OK only.
        for (int buttons : {okCancel, okOnly}) {
            const QByteArray kind = buttons == okCancel ? "OK/Annuler" : "confirmation word";
            QTest::newRow((kind + ", Tab Return").constData())
                << buttons << QList<int>{Qt::Key_Tab, Qt::Key_Return} << true << QStringLiteral("HP5");
            QTest::newRow((kind + ", Tab Tab Enter").constData())
                << buttons << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Enter} << true << QStringLiteral("HP5");
            // Escape leaves the answer unconfirmed, yet the proposed "HP5" still comes back as the
            // text.
            QTest::newRow((kind + ", Backtab Escape").constData())
                << buttons << QList<int>{Qt::Key_Backtab, Qt::Key_Escape} << false << QStringLiteral("HP5");
            // End puts the cursor after "5", Left moves it between "P" and "5", and Space inserts
            // a space there, so the confirmed text is "HP 5".
            QTest::newRow((kind + ", End Left Space Return").constData())
                << buttons << QList<int>{Qt::Key_End, Qt::Key_Left, Qt::Key_Space, Qt::Key_Return} << true
                << QStringLiteral("HP 5");
        }
    }

    void keysAnswerInputBoxes()
    {
        QFETCH(int, buttons);
        QFETCH(QList<int>, keys);
        QFETCH(bool, confirmed);
        QFETCH(QString, text);
        WhenModalShown<QInputDialog>([&](QInputDialog* dialog) {
            // Keys go through the window handle, as the window system delivers them, after
            // activation, just as they do for the questions.
            Activate(dialog);
            for (int key : keys)
                QTest::keyClick(dialog->windowHandle(), Qt::Key(key),
                                key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        });
        const InputAnswer typed = AskInputLine(nullptr, QStringLiteral("Nom"), QStringLiteral("Nom du film :"),
                                               QStringLiteral("HP5"), InputButtons(buttons));
        QCOMPARE(typed.Confirmed, confirmed);
        QCOMPARE(typed.Text, text);
    }

    // Texts too wide or too tall for an ordinary box: every line shows whole, wrapped within the
    // box (a long word or value breaks anywhere) and scrolling inside it when taller than the
    // screen; the box and its buttons stay on the screen.
    void everyLineOfABoxShowsWhole_data()
    {
        // `tall` says whether the text must scroll inside the box. `picture` names the screenshot
        // saved to the artifacts folder.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tall");
        QTest::addColumn<QString>("picture");
        // Builds the deletion prompt around a given name: the name on its own line, followed by
        // four more lines.
        const auto question = [](const QString& name) {
            return QStringLiteral("Supprimer définitivement le scénario :\n« ") + name
                + QStringLiteral(" »\n\nSon mémo (temps, nombre de films, notes) sera perdu aussi.\n"
                                 "Pour le garder sans l'encombrer, utilisez plutôt « Mettre de côté ».\n\n"
                                 "Une sauvegarde de la base est faite avant. Supprimer ?");
        };
        QString words;
        // The phrase is 28 characters long: 4 repeats give 112, which is less than 129, and 5 give
        // 140. left(129) then cuts exactly 129 characters.
        while (words.size() < 129)
            words += QStringLiteral("Ilford HP5 Plus poussé 1600 ");
        QTest::newRow("deletion, a name of 129 characters")
            << question(words.left(129)) << false << QStringLiteral("box-delete-long-name");
        // Without any space, the name can only show whole if it breaks in the middle of the word.
        QTest::newRow("deletion, a name of 129 letters without a space")
            << question(QString(129, QLatin1Char('W'))) << false << QStringLiteral("box-delete-long-word");
        QTest::newRow("a refused value")
            << (QStringLiteral("2 ligne(s) refusée(s), aucune donnée n'a été modifiée.\n\nligne 3 : La colonne « "
                               "duration_sec » attend un nombre : « ")
                + QString(120, QLatin1Char('9')) + QStringLiteral("x » refusé.\nligne 4 : La colonne « temperature_c » "
                                                                  "attend un nombre : « vingt » refusé."))
            << false << QStringLiteral("box-refused-value");
        QString headers = QStringLiteral("Import terminé : 1 ligne(s) importée(s).\n\nEn-têtes ignorés : ");
        // Twenty entries, each "colonne_" plus its number plus 5000 "x", make a single line of
        // more than 100,000 characters.
        for (int i = 0; i < 20; ++i)
            headers += (i > 0 ? QStringLiteral(", ") : QString()) + QStringLiteral("colonne_") + QString::number(i)
                + QString(5000, QLatin1Char('x'));
        headers += QStringLiteral(" … et 99980 autre(s).");
        QTest::newRow("100,000 headers") << headers << true << QStringLiteral("box-many-headers");
        QString report = QStringLiteral("En-têtes ignorés :\n");
        // 3000 short lines make the text far taller than the screen.
        for (int i = 0; i < 3000; ++i)
            report += QStringLiteral("colonne_inconnue_") + QString::number(i) + QLatin1Char('\n');
        QTest::newRow("3000 lines") << report << true << QStringLiteral("box-tall-report");
        QString wide;
        for (int i = 0; i < 1000; ++i)
            wide += (QStringLiteral("colonne_inconnue_") + QString::number(i) + QString(300, QLatin1Char('x'))).left(300)
                + QLatin1Char('\n');
        QTest::newRow("1000 lines of 300 characters") << wide << true << QStringLiteral("box-tall-wide");
    }

    void everyLineOfABoxShowsWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, tall);
        QFETCH(QString, picture);
        QRect frame;
        QRect okButton;
        // "no box" stays only if the callback never ran, which makes the fault check fail.
        QString fault = QStringLiteral("no box");
        bool scrolls = false;
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            // Pending events are processed for 20 ms before the box is measured and photographed.
            QTest::qWait(20);
            frame = box->frameGeometry();
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            // The OK button's rectangle is mapped to global coordinates, so it can be compared
            // with the screen area.
            okButton = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            box->grab().save(testsupport::ArtifactsDir() + QLatin1Char('/') + picture + QStringLiteral(".png"));
            // An empty string means BoxTextFault found nothing wrong. Otherwise the string
            // describes the fault and is printed by the check below.
            fault = testsupport::BoxTextFault(box);
            auto* view = box->findChild<QTextEdit*>();
            // The box counts as scrolling when a visible QTextEdit has a vertical scroll bar with
            // a range above 0.
            scrolls = view != nullptr && view->isVisible() && view->verticalScrollBar()->maximum() > 0;
            ok->click();
        });
        QCOMPARE(ShowMessageBox(nullptr, QStringLiteral("Import terminé"), text, BoxIcon::Information, BoxButtons::Ok),
                 BoxAnswer::Ok);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QRect area = ScreenArea();
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("box %1x%2 at %3,%4")
                                                      .arg(frame.width()).arg(frame.height())
                                                      .arg(frame.x()).arg(frame.y())));
        QVERIFY(area.contains(okButton));
        // A short text must not scroll and a tall one must, so the result has to equal `tall`.
        QCOMPARE(scrolls, tall);
    }

    // Every width of a single line, up to wider than the screen: it shows whole.
    void aLineOfAnyWidthShowsWhole()
    {
        const QFontMetrics metrics(QApplication::font());
        const int step = metrics.horizontalAdvance(QStringLiteral("Révélateur "));
        QString line;
        QStringList faults;
        // The line grows by one word per round until it is 200 pixels wider than the screen. With
        // a 1280-pixel screen, that means at least 1480 pixels.
        while (metrics.horizontalAdvance(line) < ScreenArea().width() + 200) {
            line += QStringLiteral("Révélateur ");
            // Widths under 600 pixels are skipped without opening a box.
            if (metrics.horizontalAdvance(line) < 600)
                continue;
            QString fault = QStringLiteral("no box");
            WhenModalShown<QMessageBox>([&](QMessageBox* box) {
                fault = testsupport::BoxTextFault(box);
                box->button(QMessageBox::Ok)->click();
            });
            ShowMessageBox(nullptr, QStringLiteral("Enregistrer"), QStringLiteral("Nom :\n") + line, BoxIcon::Stop,
                           BoxButtons::Ok);
            if (!fault.isEmpty())
                faults << QString::number(metrics.horizontalAdvance(line)) + QStringLiteral(" px: ") + fault;
        }
        QVERIFY(step > 0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // An ordinary box keeps its text as a plain label, without a scroll area.
    void shortTextStaysAPlainLabel()
    {
        // Starting at true makes the check fail if the callback never ran.
        bool hasScroll = true;
        int labelWidth = 0;
        const QString line = QStringLiteral("Le fichier existe déjà :\n/home/utilisateur/Documents/Velorane/exports/dev_times.csv\n\nLe remplacer ?");
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            hasScroll = box->findChild<QScrollArea*>() != nullptr;
            // "qt_msgbox_label" is the object name of the label inside QMessageBox that holds the
            // text.
            labelWidth = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->width();
            box->button(QMessageBox::No)->click();
        });
        ShowMessageBox(nullptr, QStringLiteral("Exporter"), line, BoxIcon::Caution, Question::ReplaceExportedFile);
        QVERIFY(!hasScroll);
        const QFontMetrics metrics(QApplication::font());
        // The label must be at least as wide as the path, so the path fits on one line.
        QVERIFY(labelWidth >= metrics.horizontalAdvance(
                                  QStringLiteral("/home/utilisateur/Documents/Velorane/exports/dev_times.csv")));
    }

    void inputBoxShowsItsTitleAndASixtyCharacterText()
    {
        const QString title = QStringLiteral("Dupliquer le scénario");
        const QString proposal = QStringLiteral("Kodak Tri-X 400 - Ilford ID-11 1+1 - 400 - 20 °C (copie) xxx");
        // The proposal is exactly 60 characters. That is the width the field is required to show.
        QCOMPARE(proposal.size(), 60);
        int fieldWidth = 0;
        int boxWidth = 0;
        bool cursorAtEnd = false;
        WhenModalShown<QInputDialog>([&](QInputDialog* dialog) {
            QTest::qWait(20);
            auto* field = dialog->findChild<QLineEdit*>();
            fieldWidth = field->width();
            boxWidth = dialog->frameGeometry().width();
            // The cursor must stand after the last character, at position 60.
            cursorAtEnd = field->cursorPosition() == proposal.size();
            dialog->grab().save(testsupport::ArtifactsDir() + QStringLiteral("/box-input-duplicate.png"));
            dialog->accept();
        });
        AskInputLine(nullptr, title, QStringLiteral("Nom de la copie :"), proposal);
        const QFontMetrics metrics(QApplication::font());
        // The field must be at least 8 pixels wider than the text it shows.
        QVERIFY2(fieldWidth >= metrics.horizontalAdvance(proposal) + 8,
                 qPrintable(QStringLiteral("field %1 px for a text of %2 px")
                                .arg(fieldWidth).arg(metrics.horizontalAdvance(proposal))));
        // The title is measured in a bold copy of the application font. The box must be at least
        // 100 pixels wider than that.
        QFont bold = QApplication::font();
        bold.setBold(true);
        QVERIFY(boxWidth >= QFontMetrics(bold).horizontalAdvance(title) + 100);
        QVERIFY(boxWidth <= ScreenArea().width());
        QVERIFY(cursorAtEnd);
    }

    void inputBoxNeverWiderThanTheScreen()
    {
        int boxWidth = 0;
        WhenModalShown<QInputDialog>([&](QInputDialog* dialog) {
            boxWidth = dialog->frameGeometry().width();
            dialog->reject();
        });
        AskInputLine(nullptr, QStringLiteral("Enregistrer la suite"), QStringLiteral("Nom de la nouvelle suite :"),
                     QString(5000, QLatin1Char('W')));
        // A width above 0 shows the callback ran. A proposal of 5000 "W" must still not make the
        // box wider than the screen.
        QVERIFY(boxWidth > 0);
        QVERIFY(boxWidth <= ScreenArea().width());
    }

    // A prompt naming a long folder: every line of it shows whole within the box.
    void inputBoxPromptShowsWhole()
    {
        // A path of 300 "d" makes a prompt line far wider than any screen.
        const QString folder = QStringLiteral("/home/utilisateur/") + QString(300, QLatin1Char('d'));
        const QString prompt = QStringLiteral("ATTENTION : le contenu actuel du dossier « ") + folder
            + QStringLiteral(" » sera SUPPRIMÉ puis remplacé par le fichier.\nPour confirmer, tapez : REMPLACER");
        QString fault = QStringLiteral("no box");
        QString shown;
        WhenModalShown<QInputDialog>([&](QInputDialog* dialog) {
            QTest::qWait(20);
            dialog->grab().save(testsupport::ArtifactsDir() + QStringLiteral("/box-input-long-prompt.png"));
            // From here on, a fault can come only from the checks below. "no box" remains only if
            // the callback never ran.
            fault.clear();
            if (dialog->frameGeometry().width() > ScreenArea().width())
                fault = QStringLiteral("box wider than the screen");
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                // `shown` ends up holding the text of the last visible label that is not empty.
                shown = label->text();
                const QRect placed(label->mapTo(dialog, QPoint(0, 0)), label->size());
                if (!dialog->rect().contains(placed))
                    fault = QStringLiteral("label outside the box");
                // Each line of a label's text must fit within the label's width, so no line is
                // cut.
                for (const QString& line : label->text().split(QLatin1Char('\n')))
                    if (QFontMetrics(label->font()).horizontalAdvance(line) > label->width())
                        fault = QStringLiteral("cut line: ") + line.left(60);
            }
            dialog->reject();
        });
        AskInputLine(nullptr, QStringLiteral("Remplacer le contenu"), prompt, QString(), InputButtons::OkOnly);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The comparison ignores newlines: the label may add line breaks, but every other
        // character of the prompt must be kept.
        QCOMPARE(QString(shown).remove(QLatin1Char('\n')), QString(prompt).remove(QLatin1Char('\n')));
    }

    // The typed word of a replacement: OK only; Escape still closes the box unconfirmed.
    void confirmationWordBoxHasOkOnly()
    {
        QStringList captions;
        WhenModalShown<QInputDialog>([&](QInputDialog* dialog) {
            // Only visible buttons count, because the button box can hold buttons that are hidden.
            for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
                if (b->isVisible())
                    captions << b->text();
            dialog->setTextValue(QStringLiteral("REMPL"));
            QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Escape);
        });
        const InputAnswer typed = AskInputLine(nullptr, QStringLiteral("Remplacer le contenu"),
                                               QStringLiteral("Pour confirmer, tapez : REMPLACER"), QString(),
                                               InputButtons::OkOnly);
        QCOMPARE(captions.size(), 1);
        // The mnemonic "&" is removed before comparing, so "&OK" and "OK" both match.
        QCOMPARE(captions[0].remove(QLatin1Char('&')), QStringLiteral("OK"));
        // Escape leaves the partly typed "REMPL" unconfirmed.
        QVERIFY(!typed.Confirmed);
    }

    // Choosing an existing file asks nothing in the dialog: the caller asks, in its own words.
    void saveDialogLeavesTheReplaceQuestionToItsCaller()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("dev_times.csv"));
        {
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Writing content creates the file on disk, so the dialog meets an existing file of
            // that name.
            f.write("id\n");
        }
        QStringList questions;
        auto* watch = new QTimer(qApp);
        watch->setInterval(5);
        // Polling from a timer works because the file dialog runs its own event loop, and timers
        // keep firing inside it. Any message box found is recorded and answered Yes or accepted,
        // so it cannot block the run.
        QObject::connect(watch, &QTimer::timeout, watch, [&questions] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                questions << box->text();
                box->button(QMessageBox::Yes) != nullptr ? box->button(QMessageBox::Yes)->click() : box->accept();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The property marks a dialog that has already been handled, so later ticks do not
            // select the file and accept a second time.
            if (dialog != nullptr && dialog->isVisible() && dialog->property("velorane_chosen").isNull()) {
                dialog->setProperty("velorane_chosen", true);
                dialog->selectFile(QStringLiteral("dev_times.csv"));
                // The accept call is delayed by 10 ms after the selection and made by method name.
                QTimer::singleShot(10, dialog, [dialog] { QMetaObject::invokeMethod(dialog, "accept"); });
            }
        });
        watch->start();
        const QString chosen = AskSaveFile(nullptr, QStringLiteral("Exporter la table « dev_times » en CSV"),
                                           existing, QStringLiteral("Fichiers CSV (*.csv)"));
        // The timer is stopped first, then deleted through the event loop rather than at once.
        watch->stop();
        watch->deleteLater();
        QCOMPARE(chosen, existing);
        // No box appeared during the save, so the question of replacing the file is left to the
        // caller.
        QCOMPARE(questions, QStringList());
    }

    // Escape on an open drop-down list closes the list only; the next Escape closes the window.
    void escapeOnAnOpenListClosesTheListOnly_data()
    {
        QTest::addColumn<bool>("editable");
        // Both a plain drop-down list and an editable combo box are tried, for the two kinds of
        // combo box.
        QTest::newRow("drop-down list") << false;
        QTest::newRow("editable combo box") << true;
    }

    void escapeOnAnOpenListClosesTheListOnly()
    {
        QFETCH(bool, editable);
        QWidget opener;
        opener.setGeometry(100, 80, 800, 600);
        opener.show();
        QVERIFY(QTest::qWaitForWindowExposed(&opener));

        QDialog window;
        window.setFixedSize(400, 200);
        auto* combo = new QComboBox(&window);
        combo->setEditable(editable);
        combo->addItems({QStringLiteral("le stock"), QStringLiteral("l'eau"), QStringLiteral("le volume final")});
        combo->setGeometry(10, 10, 200, 26);
        bool listShown = false;
        bool openAfterFirstEscape = false;
        bool listClosedAfterFirstEscape = false;
        WhenModalShown<QDialog>([&](QDialog* d) {
            Activate(d);
            combo->setFocus();
            combo->showPopup();
            // listShown records whether a popup appeared at all, and it is checked after the run.
            listShown = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
            QWidget* popup = QApplication::activePopupWidget();
            // The key goes to the popup's focused widget, else to the popup itself, else to the
            // combo box when no popup appeared.
            QWidget* target = popup != nullptr && popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
            QTest::keyClick(target != nullptr ? target : combo, Qt::Key_Escape);
            QTest::qWait(20);
            openAfterFirstEscape = d->isVisible();
            listClosedAfterFirstEscape = QApplication::activePopupWidget() == nullptr;
            // If the first Escape already closed the window, the rest is skipped, and the checks
            // after the run report the failure.
            if (!openAfterFirstEscape)
                return;
            QTest::keyClick(combo, Qt::Key_Escape);
            QTimer::singleShot(200, d, [d] { d->done(7); });   // a fault must not hang the test
        });
        const int result = RunModalWindow(window, &opener);
        QVERIFY(listShown);
        QVERIFY(openAfterFirstEscape);
        QVERIFY(listClosedAfterFirstEscape);
        // Rejected rather than 7 shows that the second Escape closed the window before the 200 ms
        // fallback fired.
        QCOMPARE(result, int(QDialog::Rejected));
    }

    // A context menu open over the window: Escape closes the menu, not the window.
    void escapeOnAnOpenMenuClosesTheMenuOnly()
    {
        QWidget opener;
        opener.setGeometry(100, 80, 800, 600);
        opener.show();
        QVERIFY(QTest::qWaitForWindowExposed(&opener));
        QDialog window;
        window.setFixedSize(400, 200);
        auto* field = new QLineEdit(&window);
        field->setGeometry(10, 10, 200, 26);
        bool openAfterEscape = false;
        WhenModalShown<QDialog>([&](QDialog* d) {
            Activate(d);
            field->setFocus();
            auto* menu = new QMenu(d);
            menu->addAction(QStringLiteral("Copier"));
            // The menu pops up 20 pixels right of and below the dialog's top-left corner, over the
            // window.
            menu->popup(d->mapToGlobal(QPoint(20, 20)));
            QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
            QTest::keyClick(menu, Qt::Key_Escape);
            QTest::qWait(20);
            openAfterEscape = d->isVisible();
            d->done(7);
        });
        // A result of 7 shows the window was ended by done(7) and not by the Escape sent to the
        // menu.
        QCOMPARE(RunModalWindow(window, &opener), 7);
        QVERIFY(openAfterEscape);
    }
};

int main(int argc, char** argv)
{
    // A screen of 1280 x 1024, as the boxes meet it on a desktop: Qt's message box then stops at
    // 800 pixels while 80 % of the screen is 1024.
    QTemporaryFile screenFile(QDir::temp().filePath(QStringLiteral("velorane-box-screen-XXXXXX.json")));
    // If the file cannot be opened, QT_QPA_PLATFORM is left as it was.
    if (screenFile.open()) {
        screenFile.write("{ \"screens\": [ { \"name\": \"desk\", \"x\": 0, \"y\": 0, \"width\": 1280, "
                         "\"height\": 1024, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }");
        // The contents are flushed to disk before the platform plugin reads the file.
        screenFile.flush();
        // The platform is chosen when the QApplication is created, so this must come before
        // StartApplicationEnvironment. screenFile stays alive until main returns, so the file
        // exists when it is read.
        qputenv("QT_QPA_PLATFORM", (QStringLiteral("offscreen:configfile=") + screenFile.fileName()).toLocal8Bit());
    }
    static char program[] = "platform_box_tests";
    // The application gets only the program name here, with none of the extra arguments the other
    // suite passes.
    static char* fakeArgv[] = {program, nullptr};
    static int fakeArgc = 1;
    std::unique_ptr<QApplication> app = StartApplicationEnvironment(fakeArgc, fakeArgv);
    BoxesTest test;
    // The real argc and argv go to QTest::qExec, so test selection and output options still work.
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_boxes.moc"
