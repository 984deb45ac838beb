// The step agitation dialog: reading, refusing and confirming a plan.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "editing/AgitationDialog.h"
#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"

using namespace windowtest;
using storage::AgitationPlan;

namespace {

const QString kUnreadable = QStringLiteral("Une durée n'est pas lisible (ex. 10, 30s, 1:00).");
const QString kNoPhase = QStringLiteral("Indiquez au moins une phase d'agitation (au début, régulière ou à mi-parcours).");
const QString kRegular = QStringLiteral("Pour une agitation régulière, indiquez à la fois la durée et la période.");
const QString kShorter = QStringLiteral("La durée de chaque agitation doit être inférieure à la période.");

// Clears the field first so the typed text replaces the value loaded from the plan; keyClicks
// sends real key events, so the dialog's text-change handlers, such as the summary, run as they
// would for a user.
void Type(QLineEdit* field, const QString& text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace

// Registers AgitationPlan with Qt's meta-type system so that QTest::addColumn<AgitationPlan> and
// QFETCH can carry whole plans in the data rows.
Q_DECLARE_METATYPE(AgitationPlan)

class AgitationDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fieldsShowThePlanAndTheSummaryFollowsTheTyping();
    void okReadsValidatesAndConfirms_data();
    void okReadsValidatesAndConfirms();
    void cancelLeavesThePlanAlone();
    void unlistedStoredModeIsKeptUntilChanged();
    void runsModalAndReturnsTheAnswer();

private:
    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
};

// Each test gets a fresh Environment and temporary database; the QVERIFY stops the test before any
// dialog is built on a database that failed to open.
void AgitationDialogTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>();
    QVERIFY(db_->Ok());
}

void AgitationDialogTest::cleanup()
{
    // Releases the database before the environment, the reverse of the order init creates them in.
    db_.reset();
    env_.reset();
}

void AgitationDialogTest::fieldsShowThePlanAndTheSummaryFollowsTheTyping()
{
    // The arguments of Plan are mode, burst, period, agitation and mid, in that order, as the
    // field checks below show: burst 60, period 60, agitation 10, mid 0.
    AgitationPlan plan = Plan(2, 60, 60, 10, 0);
    auto w = editing::BuildAgitationWindow(plan);
    QCOMPARE(w->Dialog->windowTitle(), QStringLiteral("Agitation de l'étape"));
    QCOMPARE(w->Dialog->size(), QSize(500, 330));
    QCOMPARE(w->ModeBox->count(), 3);
    // The mode box has three entries, and mode 2 selects the third, the one under which the four
    // duration fields are enabled.
    QCOMPARE(w->ModeBox->currentIndex(), 2);
    QCOMPARE(w->BurstField->text(), QStringLiteral("60"));
    QCOMPARE(w->AgitationField->text(), QStringLiteral("10"));
    QCOMPARE(w->PeriodField->text(), QStringLiteral("60"));
    QCOMPARE(w->MidField->text(), QStringLiteral("0"));
    QCOMPARE(w->Summary->text(), QStringLiteral("Résumé : 60 s au début, puis 10 s toutes les 60 s"));
    QVERIFY(w->BurstField->isEnabled());
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("agitation_dialog"));

    // Only the mid field is typed into and the summary already shows the mid-run part, so the
    // summary is rebuilt on each text change, not only on OK.
    Type(w->MidField, QStringLiteral("15"));
    QCOMPARE(w->Summary->text(), QStringLiteral("Résumé : 60 s au début, puis 10 s toutes les 60 s + 15 s à mi-parcours"));

    // Another mode disables the four fields; their texts stay.
    w->ModeBox->setCurrentIndex(1);
    QCOMPARE(w->Summary->text(), QStringLiteral("Résumé : Continue"));
    for (QLineEdit* field : {w->BurstField, w->AgitationField, w->PeriodField, w->MidField})
        QVERIFY(!field->isEnabled());
    QCOMPARE(w->MidField->text(), QStringLiteral("15"));
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("agitation_dialog_continuous"));
    // Building, typing and switching the mode showed no message box.
    QCOMPARE(ShownTexts(), QStringList{});
}

void AgitationDialogTest::okReadsValidatesAndConfirms_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("burst");
    QTest::addColumn<QString>("agitation");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("mid");
    QTest::addColumn<QString>("message");   // empty: accepted
    QTest::addColumn<AgitationPlan>("stored");

    // Every refused row expects this plan, the same one the test opens the dialog with, so a
    // refusal must write nothing into the caller's plan.
    const AgitationPlan untouched = Plan(2, 60, 60, 10, 0);
    // Empty fields count as zero and "30s" reads as 30 seconds, so a burst alone is a valid plan.
    QTest::newRow("burst only") << 2 << "30s" << "" << "" << "" << QString() << Plan(2, 30, 0, 0, 0);
    // "1:00" and "1 min" both read as 60 seconds, which gives back the very plan the dialog
    // started from.
    QTest::newRow("minutes and colons") << 2 << "1:00" << "10" << "1 min" << "" << QString() << Plan(2, 60, 60, 10, 0);
    QTest::newRow("agitation without period") << 2 << "" << "10" << "" << "" << kRegular << untouched;
    // An agitation of "0" counts as missing, just as an empty field does, so a period alone is
    // refused like an agitation alone.
    QTest::newRow("period without agitation") << 2 << "30" << "0" << "60" << "" << kRegular << untouched;
    // Each agitation must be strictly shorter than the period: 60 every 60 is refused, while 59
    // every 60 in the next row is accepted.
    QTest::newRow("60 every 60") << 2 << "" << "60" << "60" << "" << kShorter << untouched;
    QTest::newRow("59 every 60") << 2 << "" << "59" << "60" << "" << QString() << Plan(2, 0, 60, 59, 0);
    QTest::newRow("all empty") << 2 << "" << "" << "" << "" << kNoPhase << untouched;
    QTest::newRow("all zero") << 2 << "0" << "0" << "0" << "0" << kNoPhase << untouched;
    // "0" is accepted elsewhere but "00" is refused as unreadable, so the duration parser does not
    // take a run of zeros as a number.
    QTest::newRow("00 is not 0") << 2 << "00" << "10" << "60" << "" << kUnreadable << untouched;
    // "0:00" reads as zero: on its own it leaves no phase, and beside a mid of 20 it is accepted
    // with a burst of 0.
    QTest::newRow("0:00 is no phase") << 2 << "0:00" << "" << "" << "" << kNoPhase << untouched;
    QTest::newRow("0:00 beside a phase") << 2 << "0:00" << "" << "" << "20" << QString() << Plan(2, 0, 0, 0, 20);
    QTest::newRow("letters") << 2 << "abc" << "" << "" << "" << kUnreadable << untouched;
    QTest::newRow("beyond 32 bits") << 2 << "99999999:00" << "" << "" << "" << kUnreadable << untouched;
    // In mode 1 all four durations are stored as zero whatever the fields hold.
    QTest::newRow("continuous stores zeros") << 1 << "30" << "10" << "60" << "5" << QString() << Plan(1, 0, 0, 0, 0);
    // The fields are parsed even while mode 1 has them disabled, so an unreadable text still
    // refuses OK.
    QTest::newRow("unreadable while disabled") << 1 << "x" << "" << "" << "" << kUnreadable << untouched;
    QTest::newRow("none") << 0 << "" << "" << "" << "" << QString() << Plan(0, 0, 0, 0, 0);
}

void AgitationDialogTest::okReadsValidatesAndConfirms()
{
    QFETCH(int, mode);
    QFETCH(QString, burst);
    QFETCH(QString, agitation);
    QFETCH(QString, period);
    QFETCH(QString, mid);
    QFETCH(QString, message);
    QFETCH(AgitationPlan, stored);

    AgitationPlan plan = Plan(2, 60, 60, 10, 0);
    auto w = editing::BuildAgitationWindow(plan);
    // Typed while the fields are enabled; the mode chosen afterwards keeps their texts.
    Type(w->BurstField, burst);
    Type(w->AgitationField, agitation);
    Type(w->PeriodField, period);
    Type(w->MidField, mid);
    // The mode is set last, so rows for modes 0 and 1 still type into enabled fields.
    w->ModeBox->setCurrentIndex(mode);
    // A refused OK shows a scripted box, and the queued Ok answers it; accepted rows queue no
    // answer, since no box should appear.
    if (!message.isEmpty())
        platform::dialogscript::QueueAnswer(platform::BoxAnswer::Ok);
    w->OkButton->click();

    if (message.isEmpty()) {
        QCOMPARE(ShownTexts(), QStringList{});
        QCOMPARE(w->Dialog->result(), int(QDialog::Accepted));
    } else {
        QCOMPARE(ShownTexts(), QStringList{message});
        QCOMPARE(platform::dialogscript::Shown().front().Headline, QStringLiteral("Agitation"));
        QVERIFY(platform::dialogscript::Shown().front().Icon == platform::BoxIcon::Caution);
        // The result stays Rejected, the default of a dialog that was never accepted, so the
        // dialog is still open for correction.
        QCOMPARE(w->Dialog->result(), int(QDialog::Rejected));
        // The typed text stays for correction.
        QCOMPARE(w->BurstField->text(), burst);
    }
    // The plan passed by reference to BuildAgitationWindow is the one written on acceptance; the
    // fields are compared one by one, so AgitationPlan needs no equality operator here.
    QCOMPARE(plan.Mode, stored.Mode);
    QCOMPARE(plan.InitSec, stored.InitSec);
    QCOMPARE(plan.EverySec, stored.EverySec);
    QCOMPARE(plan.DurSec, stored.DurSec);
    QCOMPARE(plan.MidSec, stored.MidSec);
}

void AgitationDialogTest::cancelLeavesThePlanAlone()
{
    AgitationPlan plan = Plan(2, 30, 60, 5, 0);
    auto w = editing::BuildAgitationWindow(plan);
    Type(w->BurstField, QStringLiteral("45"));
    w->CancelButton->click();
    QCOMPARE(w->Dialog->result(), int(QDialog::Rejected));
    // The typed 45 is dropped on Cancel: burst and agitation keep 30 and 5.
    QCOMPARE(plan.InitSec, int64_t(30));
    QCOMPARE(plan.DurSec, int64_t(5));
}

void AgitationDialogTest::unlistedStoredModeIsKeptUntilChanged()
{
    // A mode written by another program: confirmed untouched, it is stored as it was.
    AgitationPlan plan;
    // Mode 7 matches none of the three entries, so the box shows no selection (-1), and OK with
    // the box untouched stores 7 back.
    plan.Mode = 7;
    auto w = editing::BuildAgitationWindow(plan);
    QCOMPARE(w->ModeBox->currentIndex(), -1);
    w->OkButton->click();
    QCOMPARE(ShownTexts(), QStringList{});
    QCOMPARE(plan.Mode, int64_t(7));

    // Once the user picks a mode, that mode is stored.
    AgitationPlan second;
    second.Mode = -3;
    auto w2 = editing::BuildAgitationWindow(second);
    // Picking the first entry replaces the unlisted -3 with mode 0.
    w2->ModeBox->setCurrentIndex(0);
    w2->OkButton->click();
    QCOMPARE(second.Mode, int64_t(0));
}

void AgitationDialogTest::runsModalAndReturnsTheAnswer()
{
    AgitationPlan plan = Plan(0, 0, 0, 0, 0);
    bool acted = false;
    // OpenAgitationDialog runs the dialog modally and blocks, so the test drives it from a timer
    // that polls every 5 ms inside the modal event loop.
    auto* poll = new QTimer(this);
    poll->setInterval(5);
    connect(poll, &QTimer::timeout, this, [&] {
        editing::AgitationWindow* open = editing::OpenAgitationWindow();
        // A null or hidden window means the modal run has not shown the dialog yet; the next tick
        // tries again.
        if (open == nullptr || !open->Dialog->isVisible())
            return;
        // Stopped before acting, so a later tick cannot click a second time.
        poll->stop();
        acted = true;
        open->ModeBox->setCurrentIndex(2);
        Type(open->BurstField, QStringLiteral("30"));
        open->OkButton->click();
    });
    poll->start();
    // The call returns only after the timer's OK click ends the modal loop, and 1 is what it
    // returns for an accepted dialog.
    QCOMPARE(editing::OpenAgitationDialog(plan, nullptr), 1);
    QVERIFY(acted);
    // Once the modal call has returned, no agitation window is reported as open.
    QVERIFY(editing::OpenAgitationWindow() == nullptr);
    QCOMPARE(plan.Mode, int64_t(2));
    QCOMPARE(plan.InitSec, int64_t(30));
    // The timer has this test object as its parent but is deleted explicitly, so it cannot outlive
    // this test function.
    delete poll;
}

QTEST_MAIN(AgitationDialogTest)
#include "test_window_agitation_dialog.moc"
