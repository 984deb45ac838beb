// The development-time manager and the import of a development-times CSV file.
#include <cmath>

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QTableView>

#include "platform/BusyCursor.h"
#include "tests/support/ListViews.h"
#include "tests/support/StoredTemperatures.h"

#include "tests/tools/WindowFixture.h"
#include "tools/DevTimesManager.h"
#include "tools/ToolsWindow.h"
#include "tests/support/OtherProgramLock.h"

using namespace windowtest;
using namespace toolstest;
using platform::BoxAnswer;
using tools::DevTimesManagerWindow;

namespace {

// Expected text of the box that refuses an unreadable time. It also states the rule the tests rely
// on: a bare number is taken as minutes, so "7" is stored as 420 s and "99999999" is refused.
const QString kTimeRefused = QStringLiteral("Temps invalide (ex. 6:30, 9 min, 7.5 min, 45 s).\nUn nombre seul est compté en minutes.");
// Expected text of the box shown when an insert into dev_times fails. It is used both for a
// duplicate key and for an insert aborted by a trigger.
const QString kSaveError = QStringLiteral("Enregistrement impossible : une ligne identique (même révélateur, film, dilution, ISO et température) existe peut-être déjà.");

// Flattens each listed row into one string by joining its cells with '|', for example
// "ID-11|HP5+|1+1|400|20 °C|13:00". A whole list can then be compared with one QCOMPARE, and its
// order counts.
QStringList ListedRows(const DevTimesManagerWindow& w)
{
    QStringList rows;
    for (int r = 0; r < testsupport::ListRowCount(w.List); ++r)
        rows << testsupport::ListRowTexts(w.List, r).join(QLatin1Char('|'));
    return rows;
}

// Reads the name column of a name table straight from the database, sorted, so that snapshots
// taken before and after an action compare equal regardless of insertion order. The table name is
// pasted into the SQL, so only fixed table names are passed.
QStringList NamesOf(const QString& table)
{
    QStringList names;
    storage::StartQuery(QStringLiteral("SELECT name FROM ") + table + QStringLiteral(" ORDER BY name"));
    while (storage::NextRow())
        names << storage::ColumnText(0);
    // The query is closed after the last row so the next storage call starts from a finished
    // statement.
    storage::FinishQuery();
    return names;
}

// Item texts of a combo box in their shown order, used to check which developer and film names the
// form offers.
QStringList Entries(const QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

// Fills the six form fields. The two editable combos get their edit text set directly, and the
// line edits go through TypeInto.
void FillForm(DevTimesManagerWindow& w, const QString& developer, const QString& film, const QString& dilution,
              const QString& iso, const QString& temperature, const QString& time)
{
    w.Developer->setEditText(developer);
    w.Film->setEditText(film);
    TypeInto(w.Dilution, dilution);
    TypeInto(w.Iso, iso);
    TypeInto(w.Temperature, temperature);
    TypeInto(w.Time, time);
}

// Selects the listed row whose stored id matches, so tests do not depend on where sorting or
// filtering put it. It fails the test when the id is not among the listed rows, for example when a
// filter hides it.
void SelectRowOf(DevTimesManagerWindow& w, int64_t id)
{
    for (int r = 0; r < testsupport::ListRowCount(w.List); ++r)
        if (testsupport::ListRowId(w.List, r) == id) {
            w.List->selectRow(r);
            return;
        }
    QFAIL("row not listed");
}

} // namespace

class DevTimesManagerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingListsEveryRow();
    void listsNotReadUnderALockAreSaidAndKept();
    void addSelectsTheNewRowAndItsNames();
    void refusedSavesLeaveNoOrphanNames();
    void modifyAndTheMissingSelection();
    void duplicateNumbersTheCopies();
    void deleteAsksThenPurges();
    void aVeryLongNameIsShownCut();
    void filterWithWildcardsKeepsTheForm();
    void returnInAFieldAddsNothing();
    void badFormInput_data();
    void badFormInput();
    void correctTheSelectedRow();
    void storedTemperatureThatIsNoNumber_data();
    void storedTemperatureThatIsNoNumber();
    void importWithAScriptedFileAndName();
    void importOfUnusableFiles_data();
    void importOfUnusableFiles();
    void importAbandoned();
    void busyCursorOnlyWhileTheListsAreReadAndTheFileImported();

private:
    // Builds a manager window with no parent, so the test owns it through the returned pointer and
    // destroys it on reset.
    std::unique_ptr<DevTimesManagerWindow> Build() { return tools::BuildDevTimesManagerWindow(nullptr); }

    std::unique_ptr<Environment> env_;
    std::unique_ptr<testsupport::TempDatabase> db_;
    // Ids of the three rows seeded by init, used to select rows and to load them back from
    // storage.
    int64_t hp5_ = 0, delta_ = 0, rodinal_ = 0;
};

// Runs before every test function. Each one gets a fresh environment and database holding exactly
// three development times.
void DevTimesManagerTest::init()
{
    env_ = std::make_unique<Environment>();
    db_ = std::make_unique<testsupport::TempDatabase>(testsupport::TempDatabase::Seed::Empty);
    QVERIFY(db_->Ok());
    // dev_times is emptied and unused film and developer names purged, so the seed leaves only the
    // rows added below. Counts such as "3 ligne(s)" depend on this.
    storage::ExecSql(QStringLiteral("DELETE FROM dev_times"));
    tools::PurgeUnusedFilmsAndDevelopers();
    // The arguments are developer, film, dilution, ISO, temperature in °C and duration in seconds.
    // 780 s is shown as 13:00, 510 s as 08:30 and 3900 s as 01:05:00, and 20.25 checks that a
    // decimal temperature survives.
    hp5_ = AddDevTime(QStringLiteral("ID-11"), QStringLiteral("HP5+"), QStringLiteral("1+1"), QStringLiteral("400"), 20, 780);
    delta_ = AddDevTime(QStringLiteral("ID-11"), QStringLiteral("Delta 100"), QStringLiteral("Stock"), QStringLiteral("100"),
                        20.25, 510);
    rodinal_ = AddDevTime(QStringLiteral("Rodinal"), QStringLiteral("Tri_X"), QStringLiteral("1+50"), QStringLiteral("400"),
                          20, 3900);
    QVERIFY(hp5_ > 0 && delta_ > 0 && rodinal_ > 0);
}

void DevTimesManagerTest::cleanup()
{
    db_.reset();
    env_.reset();
}

// Lists that could not be read (another program holds the database) are not empty lists: the
// opening says so in one box, and a refill keeps what the list showed.
void DevTimesManagerTest::listsNotReadUnderALockAreSaidAndKept()
{
    // Suffix that every lock error box appends after the table-specific message: a blank line, a
    // French sentence, then the database's own error text.
    const QString busy = QStringLiteral("\n\nLa base de données est occupée par un autre programme.\ndatabase is locked");
    std::unique_ptr<DevTimesManagerWindow> manager;
    std::unique_ptr<tools::ToolsWindow> toolsWindow;
    QStringList shownBefore;
    // One scenario per window that reads lists at opening or on refill. Headline and Message
    // describe the one Stop box expected, or no box when Headline is empty.
    struct Case {
        const char* What;
        std::function<void()> Before;      // without the lock
        std::function<QStringList()> Act;  // under the lock: what the window's lists show after
        QString Headline;                  // empty: no box
        QString Message;
    };
    const Case cases[] = {
        {"development times opened", [] {},
         [&] {
             manager = Build();
             return ListedRows(*manager) + Entries(manager->Developer) + Entries(manager->Film);
         },
         QStringLiteral("Temps de développement"), QStringLiteral("Les temps de développement n'ont pas pu être lus.")},
        {"development times refilled",
         [&] {
             manager = Build();
             shownBefore = ListedRows(*manager) + Entries(manager->Developer) + Entries(manager->Film);
         },
         [&] {
             // The filter is cleared and the selection target passed is hp5_, so a successful read
             // would list and select rows.
             manager->Filter->clear();
             const bool listRead = tools::FillDevTimesManagerGrid(*manager, hp5_);
             const bool namesRead = tools::FillDevTimeFormCombos(*manager);
             // Returning a marker when either read succeeded makes the comparison with shownBefore
             // fail, because under the lock both reads are expected to fail.
             if (listRead || namesRead)
                 return QStringList{QStringLiteral("read")};
             return ListedRows(*manager) + Entries(manager->Developer) + Entries(manager->Film);
         },
         {}, {}},
        {"tools opened", [] {},
         [&] {
             toolsWindow = tools::BuildToolsWindow(nullptr);
             return Entries(toolsWindow->PushDeveloper);
         },
         QStringLiteral("Outils"), QStringLiteral("La liste des révélateurs n'a pas pu être lue.")},
    };
    for (const Case& c : cases) {
        // Boxes and queued answers left by the previous case are dropped, including the answer
        // queued for the refill case, which shows no box and so never uses it.
        platform::dialogscript::Clear();
        shownBefore.clear();
        c.Before();
        // The lock is taken after Before, so only Act runs against the locked database. It is
        // released when the loop body ends.
        testsupport::OtherProgramLock lock(db_->Path());
        QVERIFY2(lock.Locked(), c.What);
        QStringList shown;
        {
            // BusyWaitScope is scoped to Act alone, so the checks below and the next case's Before
            // run without it.
            storage::BusyWaitScope quick(200);
            // An answer is queued before Act so the expected Stop box is answered by the script
            // rather than waiting.
            platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
            shown = c.Act();
        }
        // The refill case must show no box and leave the lists exactly as before; the non-empty
        // check keeps two empty lists from passing as equal.
        if (c.Headline.isEmpty()) {
            QVERIFY2(platform::dialogscript::Shown().empty(), c.What);
            QCOMPARE(shown, shownBefore);
            QVERIFY2(!shown.isEmpty(), c.What);
        } else {
            QCOMPARE(int(platform::dialogscript::Shown().size()), 1);
            QCOMPARE(platform::dialogscript::Shown()[0].Headline, c.Headline);
            QCOMPARE(platform::dialogscript::Shown()[0].Text, c.Message + busy);
            QCOMPARE(int(platform::dialogscript::Shown()[0].Icon), int(platform::BoxIcon::Stop));
        }
        // Both windows are destroyed before the next case so each case starts from nothing open.
        manager.reset();
        toolsWindow.reset();
    }
}

void DevTimesManagerTest::openingListsEveryRow()
{
    auto w = Build();
    QCOMPARE(w->Dialog->windowTitle(), QStringLiteral("Temps de développement"));
    QCOMPARE(w->Dialog->size(), QSize(940, 640));
    // The count label uses the number of listed rows followed by " ligne(s)", here the three
    // seeded rows.
    QCOMPARE(w->Count->text(), QStringLiteral("3 ligne(s)"));
    // Delta 100 is listed before HP5+ under ID-11. A temperature is shown with its decimals and "
    // °C" (20.25 °C, 20 °C). A duration under an hour is shown as mm:ss and one of an hour or more
    // as hh:mm:ss: 3900 s = 1 h 5 min gives 01:05:00.
    QCOMPARE(ListedRows(*w), (QStringList{QStringLiteral("ID-11|Delta 100|Stock|100|20.25 °C|08:30"),
                                          QStringLiteral("ID-11|HP5+|1+1|400|20 °C|13:00"),
                                          QStringLiteral("Rodinal|Tri_X|1+50|400|20 °C|01:05:00")}));
    // Each combo lists every distinct name used by the rows, sorted, with no blank entry.
    QCOMPARE(Entries(w->Developer), (QStringList{QStringLiteral("ID-11"), QStringLiteral("Rodinal")}));
    QCOMPARE(Entries(w->Film), (QStringList{QStringLiteral("Delta 100"), QStringLiteral("HP5+"), QStringLiteral("Tri_X")}));
    // Nothing is selected at opening and the form starts empty.
    QCOMPARE(tools::SelectedDevTimeId(*w), int64_t(0));
    QCOMPARE(w->Developer->currentText(), QString());

    // Selecting a row shows it; the temperature keeps what is stored.
    SelectRowOf(*w, delta_);
    QCOMPARE(w->Developer->currentText(), QStringLiteral("ID-11"));
    QCOMPARE(w->Film->currentText(), QStringLiteral("Delta 100"));
    QCOMPARE(w->Dilution->text(), QStringLiteral("Stock"));
    QCOMPARE(w->Iso->text(), QStringLiteral("100"));
    QCOMPARE(w->Temperature->text(), QStringLiteral("20.25"));
    QCOMPARE(w->Time->text(), QStringLiteral("08:30"));
    QVERIFY(testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("devtimes_manager")));

    // Modifying without touching the form changes nothing stored.
    w->Modify->click();
    // Modify re-parses the form shown for the selection; reading the row back proves 20.25 °C and
    // 510 s round-trip through "20.25" and "08:30" without change or a box.
    storage::DevTimeRow row;
    QVERIFY(storage::LoadDevTime(delta_, row));
    QCOMPARE(row.TemperatureC, 20.25);
    QCOMPARE(row.DurationSec, int64_t(510));
    QCOMPARE(ShownTexts(), QStringList{});
}

void DevTimesManagerTest::addSelectsTheNewRowAndItsNames()
{
    auto w = Build();
    // The developer is typed with surrounding spaces and the time as a bare "7", which counts as 7
    // minutes.
    FillForm(*w, QStringLiteral(" Xtol "), QStringLiteral("FP4"), QStringLiteral("1+1"), QStringLiteral("125"),
             QStringLiteral("20"), QStringLiteral("7"));
    w->Add->click();
    QCOMPARE(ShownTexts(), QStringList{});
    // After Add the new row is selected, so its id is nonzero and can be loaded back.
    const int64_t id = tools::SelectedDevTimeId(*w);
    QVERIFY(id > 0);
    storage::DevTimeRow row;
    QVERIFY(storage::LoadDevTime(id, row));
    // The stored developer name is trimmed, and 7 minutes is stored as 420 s.
    QCOMPARE(row.Developer, QStringLiteral("Xtol"));
    QCOMPARE(row.DurationSec, int64_t(420));
    QCOMPARE(w->Count->text(), QStringLiteral("4 ligne(s)"));
    QVERIFY(Entries(w->Developer).contains(QStringLiteral("Xtol")));
    QVERIFY(Entries(w->Film).contains(QStringLiteral("FP4")));
    QCOMPARE(w->Developer->currentText(), QStringLiteral(" Xtol "));   // what was typed stays

    // The same row again: refused by the table's key.
    platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
    // Adding the identical form again hits the dev_times key; the queued Ok answers the error box,
    // and the row count stays at 4.
    w->Add->click();
    QCOMPARE(ShownTexts(), QStringList{kSaveError});
    QCOMPARE(CountRows(QStringLiteral("dev_times")), 4);
}

void DevTimesManagerTest::refusedSavesLeaveNoOrphanNames()
{
    auto w = Build();
    // Name tables are snapshotted before any refused save so the test can show nothing was added
    // to them.
    const QStringList developers = NamesOf(QStringLiteral("developers"));
    const QStringList films = NamesOf(QStringLiteral("films"));
    // The trigger aborts every insert into dev_times, so both Add and Duplicate fail after any
    // names they create. The names must not remain afterwards.
    QVERIFY(storage::ExecSql(QStringLiteral(
        "CREATE TRIGGER refuse_rows BEFORE INSERT ON dev_times BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    FillForm(*w, QStringLiteral("Ghost dev"), QStringLiteral("Ghost film"), QStringLiteral("1+1"), QStringLiteral("400"),
             QStringLiteral("20"), QStringLiteral("6:30"));
    platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
    w->Add->click();
    QCOMPARE(ShownTexts(), QStringList{kSaveError});
    QCOMPARE(NamesOf(QStringLiteral("developers")), developers);
    QCOMPARE(NamesOf(QStringLiteral("films")), films);

    // A refused copy creates no names either.
    platform::dialogscript::Clear();
    // Duplicate also inserts into dev_times, so the trigger refuses it and the copy gets its own
    // message.
    SelectRowOf(*w, hp5_);
    platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
    w->Duplicate->click();
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("La copie n'a pas pu être créée.")});
    QCOMPARE(NamesOf(QStringLiteral("developers")), developers);
    QCOMPARE(NamesOf(QStringLiteral("films")), films);
    QCOMPARE(CountRows(QStringLiteral("dev_times")), 3);
}

void DevTimesManagerTest::modifyAndTheMissingSelection()
{
    auto w = Build();
    // With no row selected, each of the four buttons shows exactly one Caution box asking to
    // select a row first. Clear runs per button so each box is counted alone.
    for (QPushButton* button : {w->Modify, w->Duplicate, w->Delete, w->Correct}) {
        platform::dialogscript::Clear();
        platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
        button->click();
        const auto& shown = platform::dialogscript::Shown();
        QCOMPARE(int(shown.size()), 1);
        QCOMPARE(shown[0].Text, QStringLiteral("Sélectionnez d'abord une ligne dans la liste."));
        QCOMPARE(int(shown[0].Icon), int(platform::BoxIcon::Caution));
    }
    // Only the last button's box remains after the loop, so this checks the headline used by
    // Correct.
    QCOMPARE(platform::dialogscript::Shown()[0].Headline, QStringLiteral("Corriger le temps"));

    platform::dialogscript::Clear();
    SelectRowOf(*w, rodinal_);
    // "45 s" is read as seconds, so the row stores 45 rather than minutes.
    TypeInto(w->Time, QStringLiteral("45 s"));
    w->Film->setEditText(QStringLiteral("APX 100"));
    w->Modify->click();
    QCOMPARE(ShownTexts(), QStringList{});
    storage::DevTimeRow row;
    QVERIFY(storage::LoadDevTime(rodinal_, row));
    QCOMPARE(row.DurationSec, int64_t(45));
    QCOMPARE(row.Film, QStringLiteral("APX 100"));
    // The modified row stays selected after the refill.
    QCOMPARE(tools::SelectedDevTimeId(*w), rodinal_);
    // The film no row uses any more is gone from the base and the box.
    QVERIFY(!NamesOf(QStringLiteral("films")).contains(QStringLiteral("Tri_X")));
    // Tri_X was used only by the Rodinal row, so changing that row's film to APX 100 purges Tri_X
    // both from the films table and from the combo.
    QVERIFY(!Entries(w->Film).contains(QStringLiteral("Tri_X")));
    QVERIFY(Entries(w->Film).contains(QStringLiteral("APX 100")));

    // Emptying the form drops the selection too.
    w->ClearForm->click();
    // ClearForm empties all six fields and drops the selection, so a later Modify would get the
    // missing-selection box.
    QCOMPARE(tools::SelectedDevTimeId(*w), int64_t(0));
    const QStringList form{w->Developer->currentText(), w->Film->currentText(), w->Dilution->text(),
                           w->Iso->text(), w->Temperature->text(), w->Time->text()};
    QCOMPARE(form, QStringList(6, QString()));
}

void DevTimesManagerTest::duplicateNumbersTheCopies()
{
    auto w = Build();
    SelectRowOf(*w, hp5_);
    w->Duplicate->click();
    // The copy of hp5_ is inserted with " (copie)" appended to its dilution, which keeps it
    // distinct under the table's key, and the copy becomes the selection.
    QCOMPARE(w->Dilution->text(), QStringLiteral("1+1 (copie)"));
    const int64_t first = tools::SelectedDevTimeId(*w);
    QVERIFY(first > 0 && first != hp5_);
    // Copying the same source again needs a new suffix, because "1+1 (copie)" is taken; the second
    // copy gets " (copie 2)".
    SelectRowOf(*w, hp5_);
    w->Duplicate->click();
    QCOMPARE(w->Dilution->text(), QStringLiteral("1+1 (copie 2)"));
    // 3 seeded rows plus 2 copies gives 5.
    QCOMPARE(w->Count->text(), QStringLiteral("5 ligne(s)"));
    QCOMPARE(ShownTexts(), QStringList{});
}

void DevTimesManagerTest::deleteAsksThenPurges()
{
    auto w = Build();
    SelectRowOf(*w, rodinal_);
    // Answering No to the confirmation deletes nothing; the box names the row as developer / film
    // / dilution.
    platform::dialogscript::QueueAnswer(BoxAnswer::No);
    w->Delete->click();
    QCOMPARE(CountRows(QStringLiteral("dev_times")), 3);
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("Supprimer cette ligne ?\nRodinal / Tri_X / 1+50\n\nLes scénarios "
                                                      "déjà créés ne sont pas modifiés.")});
    // Answering Yes deletes the row and purges Rodinal, which no remaining row uses, from the
    // table and the combo.
    platform::dialogscript::QueueAnswer(BoxAnswer::Yes);
    w->Delete->click();
    QCOMPARE(CountRows(QStringLiteral("dev_times")), 2);
    QCOMPARE(NamesOf(QStringLiteral("developers")), QStringList{QStringLiteral("ID-11")});
    QCOMPARE(Entries(w->Developer), QStringList{QStringLiteral("ID-11")});
    // The selection is dropped while the form keeps the deleted row's values.
    QCOMPARE(tools::SelectedDevTimeId(*w), int64_t(0));
    QCOMPARE(w->Count->text(), QStringLiteral("2 ligne(s)"));
    // The form still shows the deleted row.
    QCOMPARE(w->Developer->currentText(), QStringLiteral("Rodinal"));
    QCOMPARE(w->Dilution->text(), QStringLiteral("1+50"));
}

void DevTimesManagerTest::aVeryLongNameIsShownCut()
{
    // The film name is 1,000,004 characters long, and the row is added before Build so it is
    // listed at opening.
    const QString film = QStringLiteral("Pan ") + QString(1000000, QLatin1Char('F'));
    const int64_t id = AddDevTime(QStringLiteral("Rodinal"), film, QStringLiteral("1+25"), QString(), 20, 600);
    QVERIFY(id > 0);
    auto w = Build();
    SelectRowOf(*w, id);
    const int row = w->List->currentIndex().row();
    // The list cell shows the first 300 characters followed by one ellipsis character. The delete
    // box below shows the same cut name.
    const QString shown = film.left(300) + QChar(0x2026);
    QCOMPARE(testsupport::ListCellText(w->List, row, 1), shown);
    testsupport::SaveWindowArtifact(w->Dialog.get(), QStringLiteral("devtimes_long_name"));
    // Answering No keeps the long row so the filter below can still find it.
    platform::dialogscript::QueueAnswer(BoxAnswer::No);
    w->Delete->click();
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("Supprimer cette ligne ?\nRodinal / ") + shown
                                       + QStringLiteral(" / 1+25\n\nLes scénarios déjà créés ne sont pas modifiés.")});
    // The filter reaches the whole name.
    TypeInto(w->Filter, QStringLiteral("FFFF"));
    QCOMPARE(testsupport::ListRowCount(w->List), 1);
}

void DevTimesManagerTest::filterWithWildcardsKeepsTheForm()
{
    auto w = Build();
    SelectRowOf(*w, hp5_);
    TypeInto(w->Time, QStringLiteral("9"));   // edited, not saved
    struct Case {
        const char* Filter;
        int Count;
    };
    // Pairs of filter text and expected row count. "%" matches every row. "i_" matches all 3 only
    // because _ matches any one character, since a literal "i_" occurs only in Tri_X. "RODI" shows
    // case does not matter, and the blank filter lists everything.
    const Case cases[] = {{"%", 3}, {"hp", 1}, {"RODI", 1}, {"i_", 3}, {"x", 1}, {"d%1", 2}, {"none", 0}, {"  ", 3}};
    for (const Case& c : cases) {
        TypeInto(w->Filter, QString::fromUtf8(c.Filter));
        QCOMPARE(testsupport::ListRowCount(w->List), c.Count);
        QCOMPARE(w->Count->text(), QString::number(c.Count) + QStringLiteral(" ligne(s)"));
        // Filtering refills only the list: the unsaved "9" and the selected row's film stay in the
        // form for every filter.
        QCOMPARE(w->Time->text(), QStringLiteral("9"));
        QCOMPARE(w->Film->currentText(), QStringLiteral("HP5+"));
    }
    // The selected row stays selected while it is listed, and only then.
    TypeInto(w->Filter, QString());
    // With the filter emptied hp5_ is listed again and can be reselected.
    SelectRowOf(*w, hp5_);
    TypeInto(w->Filter, QStringLiteral("HP"));
    // "HP" keeps hp5_ listed, so the selection survives; "Rodinal" hides it, and the selection
    // falls to 0.
    QCOMPARE(tools::SelectedDevTimeId(*w), hp5_);
    TypeInto(w->Filter, QStringLiteral("Rodinal"));
    QCOMPARE(tools::SelectedDevTimeId(*w), int64_t(0));
}

void DevTimesManagerTest::returnInAFieldAddsNothing()
{
    auto w = Build();
    // The dialog is shown so focus and key events reach the fields as they would for a user.
    w->Dialog->show();
    FillForm(*w, QStringLiteral("New"), QStringLiteral("Film"), QStringLiteral("1+1"), QStringLiteral("400"),
             QStringLiteral("20"), QStringLiteral("6:30"));
    // Return and Enter are sent to each field that accepts typing. Neither may trigger a button,
    // add a row, or close the dialog.
    for (QWidget* field : std::initializer_list<QWidget*>{w->Time, w->Dilution, w->Filter, w->Developer, w->Film}) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter);
    }
    // The seeded three rows and two developers are unchanged, and no box appeared.
    QCOMPARE(CountRows(QStringLiteral("dev_times")), 3);
    QCOMPARE(Entries(w->Developer), (QStringList{QStringLiteral("ID-11"), QStringLiteral("Rodinal")}));
    QVERIFY(w->Dialog->isVisible());
    QCOMPARE(ShownTexts(), QStringList{});
}

void DevTimesManagerTest::badFormInput_data()
{
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("message");
    const QString temp = QStringLiteral("Température invalide (ex. 20 ou 20 °C).");
    // A bare number counts as minutes, so 99999999 is refused. "-0", an empty time and letters are
    // refused with the same message.
    QTest::newRow("99999999 minutes") << "20" << "99999999" << kTimeRefused;
    QTest::newRow("time -0") << "20" << "-0" << kTimeRefused;
    QTest::newRow("time empty") << "20" << "" << kTimeRefused;
    QTest::newRow("time letters") << "20" << "abc" << kTimeRefused;
    QTest::newRow("temperature empty") << "" << "6:30" << temp;
    QTest::newRow("temperature letters") << "abc" << "6:30" << temp;
    // A temperature of -100.5, and one of 400 nines that no double can hold exactly, are refused
    // with the temperature message.
    QTest::newRow("temperature -100.5") << "-100.5" << "6:30" << temp;
    QTest::newRow("temperature huge") << QString(400, QLatin1Char('9')) << "6:30" << temp;
}

void DevTimesManagerTest::badFormInput()
{
    QFETCH(QString, temperature);
    QFETCH(QString, time);
    QFETCH(QString, message);
    auto w = Build();
    FillForm(*w, QStringLiteral("New"), QStringLiteral("Film"), QStringLiteral("1+1"), QStringLiteral("400"), temperature,
             time);
    // The Ok answers the single refusal box.
    platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
    w->Add->click();
    QCOMPARE(ShownTexts(), QStringList{message});
    QCOMPARE(platform::dialogscript::Shown()[0].Headline, QStringLiteral("Temps de développement"));
    QCOMPARE(CountRows(QStringLiteral("dev_times")), 3);
    // The developer typed into the refused form must not reach the developers table.
    QVERIFY(!NamesOf(QStringLiteral("developers")).contains(QStringLiteral("New")));
}

void DevTimesManagerTest::storedTemperatureThatIsNoNumber_data()
{
    // Each row stores only an index into UnreadableTemperatures, and the test looks the value up
    // by that index.
    QTest::addColumn<int>("stored");
    for (size_t i = 0; i < testsupport::UnreadableTemperatures().size(); ++i)
        QTest::newRow(testsupport::UnreadableTemperatures()[i].Name) << static_cast<int>(i);
}

// A temperature another program stored that is no temperature is shown as none: the list, the
// form and the correction window's base line show no "inf" and no made-up 0, the untouched
// form is refused as a form without a temperature, and the row stays as it was.
void DevTimesManagerTest::storedTemperatureThatIsNoNumber()
{
    QFETCH(int, stored);
    // The value is written straight into delta_'s temperature column through the database path,
    // bypassing the manager's own validation.
    const testsupport::StoredTemperature& value = testsupport::UnreadableTemperatures()[static_cast<size_t>(stored)];
    QVERIFY(testsupport::StoreTemperature(db_->Path(), "UPDATE dev_times SET temperature_c = ? WHERE id = ?", value,
                                          delta_));
    auto w = Build();
    w->Dialog->show();
    // Delta 100's temperature cell is empty, so the row reads "100||08:30", while the other rows
    // are unchanged.
    QCOMPARE(ListedRows(*w), (QStringList{QStringLiteral("ID-11|Delta 100|Stock|100||08:30"),
                                          QStringLiteral("ID-11|HP5+|1+1|400|20 °C|13:00"),
                                          QStringLiteral("Rodinal|Tri_X|1+50|400|20 °C|01:05:00")}));
    SelectRowOf(*w, delta_);
    QCOMPARE(w->Temperature->text(), QString());
    QCOMPARE(w->Time->text(), QStringLiteral("08:30"));

    QStringList baseLines;
    QStringList fields;
    // The callback runs when Correct opens its modal window. It records the base-time label and
    // every line edit's text, then closes the window.
    WhenModalOpens([&](QWidget* modal) {
        QVERIFY(modal != nullptr);
        for (QLabel* label : modal->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Temps de base")))
                baseLines << label->text();
        for (QLineEdit* field : modal->findChildren<QLineEdit*>())
            fields << field->text();
        modal->close();
    });
    w->Correct->click();
    QCOMPARE(baseLines, QStringList{QStringLiteral("Temps de base : Delta 100 - ID-11 Stock - 100 : 08:30")});
    // Checking for "nf" without case catches inf, Inf and INF in any field, and "NaN" is checked
    // separately.
    for (const QString& field : fields)
        QVERIFY2(!field.contains(QStringLiteral("nf"), Qt::CaseInsensitive) && !field.contains(QStringLiteral("NaN")),
                 qPrintable(field));

    // The untouched form has an empty temperature, so Modify is refused with the temperature
    // message.
    platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
    w->Modify->click();
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("Température invalide (ex. 20 ou 20 °C).")});
    storage::DevTimeRow row;
    QVERIFY(storage::LoadDevTime(delta_, row));
    // The row keeps its unreadable value, which reads back as NaN, and its 510 s duration.
    QVERIFY(std::isnan(row.TemperatureC));
    QCOMPARE(row.DurationSec, int64_t(510));
}

void DevTimesManagerTest::correctTheSelectedRow()
{
    auto w = Build();
    w->Dialog->show();
    SelectRowOf(*w, hp5_);
    QString title;
    // The callback changes the first line edit reading "20" (the temperature) to 22, then clicks
    // the button whose text starts with "Utiliser ce temps".
    WhenModalOpens([&title](QWidget* modal) {
        QVERIFY(modal != nullptr);
        title = modal->windowTitle();
        for (QLineEdit* field : modal->findChildren<QLineEdit*>())
            if (field->text() == QStringLiteral("20")) {
                TypeInto(field, QStringLiteral("22"));
                break;
            }
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (button->text().startsWith(QStringLiteral("Utiliser ce temps")))
                button->click();
    });
    w->Correct->click();
    QCOMPARE(title, QStringLiteral("Corriger le temps de développement"));
    const int64_t id = tools::SelectedDevTimeId(*w);
    // Using the corrected time adds a new row, which becomes the selection, and leaves hp5_ in
    // place; hence 4 rows.
    QVERIFY(id > 0 && id != hp5_);
    // The form shows the new row: temperature 22, and 674.6 s rounded to 675 s, which is 11:15.
    QCOMPARE(w->Temperature->text(), QStringLiteral("22"));
    QCOMPARE(w->Time->text(), QStringLiteral("11:15"));   // 780 x 0.8649 = 674.6
    QCOMPARE(w->Count->text(), QStringLiteral("4 ligne(s)"));
}

void DevTimesManagerTest::importWithAScriptedFileAndName()
{
    const QString path = env_->PathOf(QStringLiteral("Ilfosol 3.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Semicolon-separated file with a header. The FP4 line is readable; the Pan F line's time "xx"
    // is not, so that line is skipped.
    file.write(QStringLiteral("Film;Dilution;ISO;Temps;Température\nFP4;1+9;125;4:30;20\nPan F;1+9;50;xx;20\n").toUtf8());
    file.close();
    // Answers for the three prompts are queued in order: the file path, the developer name
    // (confirmed), and Ok for the final report.
    platform::dialogscript::QueuePath(path);
    platform::dialogscript::QueueInput(QStringLiteral("  Ilfosol 3 "), true);
    platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
    // The returned value is the number of times imported.
    QCOMPARE(tools::ImportDevTimesCsvDialog(nullptr), 1);
    const auto& shown = platform::dialogscript::Shown();
    // The three boxes are the file picker, the name prompt and the report.
    QCOMPARE(int(shown.size()), 3);
    QCOMPARE(shown[0].Headline, QStringLiteral("Importer un CSV de temps de développement"));
    QCOMPARE(shown[1].Headline, QStringLiteral("Importer un CSV"));
    QCOMPARE(shown[1].Text, QStringLiteral("Nom du révélateur correspondant à ce fichier :"));
    // The prompt is prefilled with the file name without ".csv". The typed "  Ilfosol 3 " is
    // trimmed, which is why FindDevTimeRow finds "Ilfosol 3".
    QCOMPARE(shown[1].InitialText, QStringLiteral("Ilfosol 3"));
    QCOMPARE(shown[2].Headline, QStringLiteral("Import terminé"));
    QCOMPARE(shown[2].Text, QStringLiteral("1 temps importés pour « Ilfosol 3 ».\n1 ligne(s) ignorée(s) (film, temps ou "
                                           "température illisibles)."));
    QVERIFY(tools::FindDevTimeRow(QStringLiteral("FP4"), QStringLiteral("Ilfosol 3"), QStringLiteral("1+9"),
                                  QStringLiteral("125"), 20) > 0);
}

void DevTimesManagerTest::importOfUnusableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("refused");
    QByteArray binary;
    // 4096 generated bytes. Because 131 is odd, every run of 256 values covers each byte value
    // once, so zero bytes occur throughout.
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 131 + 7) % 256));
    QTest::newRow("binary") << binary << true;   // its zero bytes make it unreadable
    QTest::newRow("empty") << QByteArray() << true;
    // A header with no data line is refused like an empty file, with CRLF endings as well.
    QTest::newRow("header alone") << QByteArray("Film;Dilution;ISO;Temps;Temperature\r\n") << true;
    QByteArray utf16;
    const QString text = QStringLiteral("Film;Dilution;ISO;Temps;Température\nFP4;1+9;125;4:30;20\n");
    // Each character is written low byte then high byte, giving UTF-16 little-endian text with no
    // byte-order mark. Its ASCII characters carry zero high bytes.
    for (QChar c : text) {
        utf16.append(char(c.unicode() & 0xff));
        utf16.append(char(c.unicode() >> 8));
    }
    QTest::newRow("UTF-16 without byte-order mark") << utf16 << true;
}

void DevTimesManagerTest::importOfUnusableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, refused);
    // Each data row overwrites the same bad.csv before the import.
    const QString path = env_->PathOf(QStringLiteral("bad.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    const QStringList developers = NamesOf(QStringLiteral("developers"));
    platform::dialogscript::QueuePath(path);
    platform::dialogscript::QueueInput(QStringLiteral("Bad"), true);
    platform::dialogscript::QueueAnswer(BoxAnswer::Ok);
    const int result = tools::ImportDevTimesCsvDialog(nullptr);
    const auto& shown = platform::dialogscript::Shown();
    // The picker, the name prompt and a result box are shown in every case.
    QCOMPARE(int(shown.size()), 3);
    // Either the file is refused as a whole, or every line of it is reported as unreadable.
    QCOMPARE(result == 0, refused);
    if (refused) {
        QCOMPARE(shown[2].Headline, QStringLiteral("Import impossible"));
        // The refusal names the file's path after the message and uses the Stop icon.
        QCOMPARE(shown[2].Text, QStringLiteral("Le fichier est vide ou illisible :\n") + path);
        QCOMPARE(int(shown[2].Icon), int(platform::BoxIcon::Stop));
    } else {
        QCOMPARE(shown[2].Headline, QStringLiteral("Import terminé"));
        QVERIFY(shown[2].Text.startsWith(QStringLiteral("0 temps importés pour « Bad ».\n")));
    }
    // Whatever the outcome, no development time is added and no developer name, such as "Bad", is
    // created.
    QCOMPARE(CountRows(QStringLiteral("dev_times")), 3);
    QCOMPARE(NamesOf(QStringLiteral("developers")), developers);
}

void DevTimesManagerTest::importAbandoned()
{
    // An empty path stands for a cancelled picker: only the picker box is shown, and 0 is returned
    // before any name is asked for.
    platform::dialogscript::QueuePath(QString());
    QCOMPARE(tools::ImportDevTimesCsvDialog(nullptr), 0);
    QCOMPARE(int(platform::dialogscript::Shown().size()), 1);

    const QString path = env_->PathOf(QStringLiteral("times.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Film;Dilution;ISO;Temps;Temperature\nFP4;1+9;125;4:30;20\n");
    file.close();
    struct Case {
        const char* Answer;
        bool Confirmed;
    };
    // A name prompt that is cancelled, or confirmed with a blank or empty name, ends the import
    // with 0 rows and shows no further box.
    const Case cases[] = {{"Xtol", false}, {"   ", true}, {"", true}};
    for (const Case& c : cases) {
        platform::dialogscript::Clear();
        platform::dialogscript::QueuePath(path);
        platform::dialogscript::QueueInput(QString::fromUtf8(c.Answer), c.Confirmed);
        QCOMPARE(tools::ImportDevTimesCsvDialog(nullptr), 0);
        QCOMPARE(int(platform::dialogscript::Shown().size()), 2);
        // The prompt is prefilled with the file name "times" even when the answer is then
        // discarded.
        QCOMPARE(platform::dialogscript::Shown()[1].InitialText, QStringLiteral("times"));
    }
    QCOMPARE(CountRows(QStringLiteral("dev_times")), 3);
}

// Reading every development time and importing a file show the busy cursor while they work;
// none is left after, whether the lists could be read or not, and no box waits under it.
void DevTimesManagerTest::busyCursorOnlyWhileTheListsAreReadAndTheFileImported()
{
    bool cursorUnderABox = false;
    // Queues an Ok whose callback records whether an override cursor is set when the box appears.
    // Each use matches exactly one expected box.
    const auto answer = [&cursorUnderABox] {
        platform::dialogscript::QueueAnswer(BoxAnswer::Ok, [&cursorUnderABox] {
            cursorUnderABox = cursorUnderABox || QGuiApplication::overrideCursor() != nullptr;
        });
    };
    // BusyCursorsShown is a counter, so a rise shows the busy cursor appeared during Build even
    // though none remains afterwards.
    int64_t shown = platform::BusyCursorsShown();
    auto w = Build();
    QVERIFY(platform::BusyCursorsShown() > shown);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    w.reset();
    {
        // Opening under the lock shows one error box, answered by the queued Ok. The cursor must
        // be gone by the time the box is shown.
        testsupport::OtherProgramLock lock(db_->Path());
        QVERIFY(lock.Locked());
        storage::BusyWaitScope quick(100);
        answer();
        shown = platform::BusyCursorsShown();
        w = Build();
        QVERIFY(platform::BusyCursorsShown() > shown);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
    const QString path = env_->PathOf(QStringLiteral("Ilfosol 3.csv"));
    // The first file imports one row with a reduced header; the empty file is refused with a Stop
    // box. Each import queues one answer, for its report.
    for (const QByteArray& bytes : {QByteArray("Film;Temps;Temp\nFP4;4:30;20\n"), QByteArray()}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        platform::dialogscript::QueuePath(path);
        platform::dialogscript::QueueInput(QStringLiteral("Ilfosol 3"), true);
        answer();
        shown = platform::BusyCursorsShown();
        // Both imports raise the counter, including the empty file that is refused.
        QCOMPARE(tools::ImportDevTimesCsvDialog(nullptr), bytes.isEmpty() ? 0 : 1);
        QVERIFY(platform::BusyCursorsShown() > shown);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
    QVERIFY(!cursorUnderABox);
    // Three answers were queued (one for the lock case and one per import) and all were used, so
    // every expected box appeared.
    QCOMPARE(platform::dialogscript::PendingAnswers(), 0);
}

// Creates the application object and runs every private slot above, calling init before and
// cleanup after each test.
QTEST_MAIN(DevTimesManagerTest)
#include "test_window_devtimes.moc"
