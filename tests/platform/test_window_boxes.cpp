// The real boxes (offscreen): what Return, Space and Escape answer for each kind of question,
// boxes that stay within the screen, input boxes wide enough for their text, the save dialog's
// single question, and Escape on an open drop-down list inside a window run modally.
#include <functional>

#include <QApplication>
#include <QComboBox>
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
#include <QTest>
#include <QTimer>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/ModalRunner.h"
#include "platform/TickGate.h"
#include "tests/platform/ModalTestSupport.h"
#include "tests/support/WindowArtifacts.h"

using namespace platform;

namespace {

using testsupport::WhenModalShown;

// Lets the window become active as a window manager would; window shortcuts reach only it.
void Activate(QWidget* w)
{
    w->activateWindow();
    if (!QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }))
        qWarning("the window never became active");
}

QRect ScreenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class BoxesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { SetMainLoopRunning(true); }
    void cleanup() { SetMainLoopRunning(false); }

    void keysAnswerByKindOfQuestion_data()
    {
        QTest::addColumn<int>("question");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        const int reset = int(Question::ResetCountingStep);
        const int guard = int(Question::SaveMemoOnClose);
        const int confirm = int(Question::ResumeRun);
        QTest::newRow("destructive, Return") << reset << int(Qt::Key_Return) << int(BoxAnswer::No);
        QTest::newRow("destructive, Enter") << reset << int(Qt::Key_Enter) << int(BoxAnswer::No);
        QTest::newRow("destructive, Space") << reset << int(Qt::Key_Space) << int(BoxAnswer::No);
        QTest::newRow("destructive, Escape") << reset << int(Qt::Key_Escape) << int(BoxAnswer::No);
        QTest::newRow("guard, Return") << guard << int(Qt::Key_Return) << int(BoxAnswer::Cancel);
        QTest::newRow("guard, Space") << guard << int(Qt::Key_Space) << int(BoxAnswer::Cancel);
        QTest::newRow("guard, Escape") << guard << int(Qt::Key_Escape) << int(BoxAnswer::Cancel);
        QTest::newRow("harmless, Return") << confirm << int(Qt::Key_Return) << int(BoxAnswer::Yes);
        QTest::newRow("harmless, Escape") << confirm << int(Qt::Key_Escape) << int(BoxAnswer::No);
    }

    void keysAnswerByKindOfQuestion()
    {
        QFETCH(int, question);
        QFETCH(int, key);
        QFETCH(int, answer);
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            Activate(box);
            QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : box;
            QTest::keyClick(target, Qt::Key(key));
        });
        QCOMPARE(int(ShowMessageBox(nullptr, QStringLiteral("Timer labo photo"), QStringLiteral("Réinitialiser ?"),
                                    BoxIcon::Caution, Question(question))),
                 answer);
    }

    // A report of thousands of lines: the box fits the screen, the text scrolls inside it,
    // and OK can be reached.
    void tallTextScrollsInsideABoxThatFitsTheScreen_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<QString>("picture");
        QTest::newRow("3000 lines") << 3000 << 20 << QStringLiteral("box-tall-report");
        QTest::newRow("one line of 3000 characters") << 1 << 3000 << QStringLiteral("box-wide-line");
        QTest::newRow("1000 lines of 300 characters") << 1000 << 300 << QStringLiteral("box-tall-wide");
    }

    void tallTextScrollsInsideABoxThatFitsTheScreen()
    {
        QFETCH(int, lines);
        QFETCH(int, lineLength);
        QFETCH(QString, picture);
        QString text = QStringLiteral("En-têtes ignorés :\n");
        for (int i = 0; i < lines; ++i)
            text += (QStringLiteral("colonne_inconnue_") + QString::number(i) + QString(lineLength, QLatin1Char('x')))
                        .left(lineLength)
                + QLatin1Char('\n');
        QRect frame;
        QRect okButton;
        bool scrolls = false;
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            QTest::qWait(20);
            frame = box->frameGeometry();
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            okButton = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            auto* scroll = box->findChild<QScrollArea*>();
            scrolls = scroll != nullptr
                && (scroll->verticalScrollBar()->maximum() > 0 || scroll->horizontalScrollBar()->maximum() > 0);
            box->grab().save(testsupport::ArtifactsDir() + QLatin1Char('/') + picture + QStringLiteral(".png"));
            ok->click();
        });
        QCOMPARE(ShowMessageBox(nullptr, QStringLiteral("Import terminé"), text, BoxIcon::Information, BoxButtons::Ok),
                 BoxAnswer::Ok);
        const QRect area = ScreenArea();
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("box %1x%2 at %3,%4")
                                                      .arg(frame.width()).arg(frame.height())
                                                      .arg(frame.x()).arg(frame.y())));
        QVERIFY(area.contains(okButton));
        QVERIFY(scrolls);
    }

    // An ordinary box keeps its text as a plain label, without a scroll area.
    void shortTextStaysAPlainLabel()
    {
        bool hasScroll = true;
        int labelWidth = 0;
        const QString line = QStringLiteral("Le fichier existe déjà :\n/home/utilisateur/Documents/Velorane/exports/dev_times.csv\n\nLe remplacer ?");
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            hasScroll = box->findChild<QScrollArea*>() != nullptr;
            labelWidth = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->width();
            box->button(QMessageBox::No)->click();
        });
        ShowMessageBox(nullptr, QStringLiteral("Exporter"), line, BoxIcon::Caution, Question::ReplaceExportedFile);
        QVERIFY(!hasScroll);
        const QFontMetrics metrics(QApplication::font());
        QVERIFY(labelWidth >= metrics.horizontalAdvance(
                                  QStringLiteral("/home/utilisateur/Documents/Velorane/exports/dev_times.csv")));
    }

    void inputBoxShowsItsTitleAndASixtyCharacterText()
    {
        const QString title = QStringLiteral("Dupliquer le scénario");
        const QString proposal = QStringLiteral("Kodak Tri-X 400 - Ilford ID-11 1+1 - 400 - 20 °C (copie) xxx");
        QCOMPARE(proposal.size(), 60);
        int fieldWidth = 0;
        int boxWidth = 0;
        bool cursorAtEnd = false;
        WhenModalShown<QInputDialog>([&](QInputDialog* dialog) {
            QTest::qWait(20);
            auto* field = dialog->findChild<QLineEdit*>();
            fieldWidth = field->width();
            boxWidth = dialog->frameGeometry().width();
            cursorAtEnd = field->cursorPosition() == proposal.size();
            dialog->grab().save(testsupport::ArtifactsDir() + QStringLiteral("/box-input-duplicate.png"));
            dialog->accept();
        });
        AskInputLine(nullptr, title, QStringLiteral("Nom de la copie :"), proposal);
        const QFontMetrics metrics(QApplication::font());
        QVERIFY2(fieldWidth >= metrics.horizontalAdvance(proposal) + 8,
                 qPrintable(QStringLiteral("field %1 px for a text of %2 px")
                                .arg(fieldWidth).arg(metrics.horizontalAdvance(proposal))));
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
        QVERIFY(boxWidth > 0);
        QVERIFY(boxWidth <= ScreenArea().width());
    }

    // The typed word of a replacement: OK only; Escape still closes the box unconfirmed.
    void confirmationWordBoxHasOkOnly()
    {
        QStringList captions;
        WhenModalShown<QInputDialog>([&](QInputDialog* dialog) {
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
        QCOMPARE(captions[0].remove(QLatin1Char('&')), QStringLiteral("OK"));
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
            f.write("id\n");
        }
        QStringList questions;
        auto* watch = new QTimer(qApp);
        watch->setInterval(5);
        QObject::connect(watch, &QTimer::timeout, watch, [&questions] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                questions << box->text();
                box->button(QMessageBox::Yes) != nullptr ? box->button(QMessageBox::Yes)->click() : box->accept();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr && dialog->isVisible() && dialog->property("velorane_chosen").isNull()) {
                dialog->setProperty("velorane_chosen", true);
                dialog->selectFile(QStringLiteral("dev_times.csv"));
                QTimer::singleShot(10, dialog, [dialog] { QMetaObject::invokeMethod(dialog, "accept"); });
            }
        });
        watch->start();
        const QString chosen = AskSaveFile(nullptr, QStringLiteral("Exporter la table « dev_times » en CSV"),
                                           existing, QStringLiteral("Fichiers CSV (*.csv)"));
        watch->stop();
        watch->deleteLater();
        QCOMPARE(chosen, existing);
        QCOMPARE(questions, QStringList());
    }

    // Escape on an open drop-down list closes the list only; the next Escape closes the window.
    void escapeOnAnOpenListClosesTheListOnly_data()
    {
        QTest::addColumn<bool>("editable");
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
            listShown = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
            QWidget* popup = QApplication::activePopupWidget();
            QWidget* target = popup != nullptr && popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
            QTest::keyClick(target != nullptr ? target : combo, Qt::Key_Escape);
            QTest::qWait(20);
            openAfterFirstEscape = d->isVisible();
            listClosedAfterFirstEscape = QApplication::activePopupWidget() == nullptr;
            if (!openAfterFirstEscape)
                return;
            QTest::keyClick(combo, Qt::Key_Escape);
            QTimer::singleShot(200, d, [d] { d->done(7); });   // a fault must not hang the test
        });
        const int result = RunModalWindow(window, &opener);
        QVERIFY(listShown);
        QVERIFY(openAfterFirstEscape);
        QVERIFY(listClosedAfterFirstEscape);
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
            menu->popup(d->mapToGlobal(QPoint(20, 20)));
            QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
            QTest::keyClick(menu, Qt::Key_Escape);
            QTest::qWait(20);
            openAfterEscape = d->isVisible();
            d->done(7);
        });
        QCOMPARE(RunModalWindow(window, &opener), 7);
        QVERIFY(openAfterEscape);
    }
};

int main(int argc, char** argv)
{
    static char program[] = "platform_box_tests";
    static char* fakeArgv[] = {program, nullptr};
    static int fakeArgc = 1;
    std::unique_ptr<QApplication> app = StartApplicationEnvironment(fakeArgc, fakeArgv);
    BoxesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_boxes.moc"
