// The development-time manager on a large table, offscreen: the time to open it (built, shown
// and painted), each keystroke of a filter typed and erased, the selection of a row whose film
// name is 5,000,000 characters, and the memory the open window takes.
//
// Without arguments it measures 0, 100,000 and 1,000,000 rows, each in a process of its own, and
// prints one line per size; "--rows N" measures one size. The databases are built once in the
// temporary folder and kept (velorane-bench-devtimes-N.db).
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>

#include "bench/support/FilledDatabase.h"
#include "storage/Db.h"
#include "storage/Migration.h"
#include "tools/CompactList.h"
#include "tools/DevTimeList.h"
#include "tools/DevTimesManager.h"

namespace {

constexpr int kDevelopers = 100;
constexpr int kLongName = 5000000;

using bench::Ms;
using bench::Number;
using bench::Print;

double RssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// Rows spread over 100 developers and rows / 20 films, dilutions and temperatures.
bool Fill(int rows)
{
    storage::BeginTransaction();
    const int films = std::max(1, rows / 20);
    for (int i = 1; i <= kDevelopers; ++i) {
        storage::BindText(1, QStringLiteral("Révélateur ") + QString::number(i));
        storage::ExecSql(QStringLiteral("INSERT INTO developers (name) VALUES (?)"));
    }
    for (int i = 1; i <= films; ++i) {
        storage::BindText(1, QStringLiteral("Film ") + QString::number(i));
        storage::ExecSql(QStringLiteral("INSERT INTO films (name) VALUES (?)"));
    }
    const QString insert = QStringLiteral(
        "INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, duration_sec) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < rows; ++i) {
        storage::BindInt(1, 1 + i % films);
        storage::BindInt(2, 1 + (i / films) % kDevelopers);
        storage::BindText(3, QStringLiteral("1+") + QString::number(1 + (i / (films * kDevelopers)) % 50));
        storage::BindText(4, QString::number(100 * (1 + i % 8)));
        storage::BindDouble(5, 18.0 + (i / (films * kDevelopers * 50)) * 0.5);
        storage::BindInt(6, 300 + i % 600);
        if (storage::ExecSql(insert) != 1) {
            storage::RollbackTransaction();
            return false;
        }
    }
    return storage::CommitTransaction();
}

bool OpenDatabase(int rows)
{
    return bench::OpenFilledDatabase(
        QDir::temp().filePath(QStringLiteral("velorane-bench-devtimes-") + QString::number(rows) + QStringLiteral(".db")),
        QStringLiteral("SELECT COUNT(*) FROM dev_times"), rows,
        QStringLiteral("DELETE FROM dev_times; DELETE FROM films; DELETE FROM developers"), [rows] { return Fill(rows); });
}

using bench::Settle;

int Measure(int rows)
{
    if (!OpenDatabase(rows)) {
        std::fputs("no database\n", stderr);
        return 1;
    }
    Settle();
    const double rssBefore = RssMb();
    std::unique_ptr<tools::DevTimesManagerWindow> w;
    const double openMs = Ms([&] {
        w = tools::BuildDevTimesManagerWindow(nullptr);
        w->Dialog->show();
        Settle();
    });
    const double rssOpen = RssMb();

    // A filter typed key by key, then erased key by key (the last key lists every row again).
    const QString typed = QStringLiteral("Film 12");
    double worstKey = 0, sumKeys = 0;
    int keys = 0;
    const auto key = [&](const QString& text) {
        const double ms = Ms([&] {
            w->Filter->setText(text);
            Settle();
        });
        worstKey = std::max(worstKey, ms);
        sumKeys += ms;
        ++keys;
    };
    for (int n = 1; n <= typed.size(); ++n)
        key(typed.left(n));
    for (int n = typed.size() - 1; n >= 0; --n)
        key(typed.left(n));

    // The parts of an opening, again on the open window.
    tools::CompactRows listed;
    const double queryMs = Ms([&] { tools::LoadAllDevTimeRows(listed); });
    const double combosMs = Ms([&] { tools::FillDevTimeFormCombos(*w); });

    Print(QString::number(rows).rightJustified(9) + QStringLiteral(" rows: open ") + Number(openMs)
          + QStringLiteral(" ms, memory +") + Number(rssOpen - rssBefore) + QStringLiteral(" MB (")
          + Number(rssOpen) + QStringLiteral(" MB), filter keys: worst ") + Number(worstKey)
          + QStringLiteral(" ms, mean ") + Number(sumKeys / keys) + QStringLiteral(" ms; (list query ")
          + Number(queryMs) + QStringLiteral(" ms, name boxes ") + Number(combosMs) + QStringLiteral(" ms)"));
    w.reset();

    // One more row whose film name is 5,000,000 characters: opened again, the row selected as a
    // click does, and a filter key that reads the whole name.
    storage::BindText(1, QStringLiteral("Long ") + QString(kLongName, QLatin1Char('F')));
    storage::ExecSql(QStringLiteral("INSERT INTO films (name) VALUES (?)"));
    storage::ExecSql(QStringLiteral("INSERT INTO dev_times (film_id, developer_id, dilution, iso, temperature_c, "
                                    "duration_sec) SELECT MAX(id), 1, '1+1', '400', 20, 600 FROM films"));
    const double longOpenMs = Ms([&] {
        w = tools::BuildDevTimesManagerWindow(nullptr);
        w->Dialog->show();
        Settle();
    });
    const int longRow = w->Rows->RowOfId(storage::QueryScalarInt(QStringLiteral("SELECT MAX(id) FROM dev_times")));
    const double selectMs = Ms([&] {
        w->List->selectRow(longRow);
        w->List->scrollTo(w->Rows->index(longRow, 0));
        Settle();
    });
    // The form's fields hold at most 32,767 characters (Qt's line edit).
    const bool formFilled = w->Film->currentText().startsWith(QStringLiteral("Long FFFF"));
    const double longKeyMs = Ms([&] {
        w->Filter->setText(QStringLiteral("FFFFX"));
        Settle();
    });
    w.reset();
    storage::ExecSql(QStringLiteral("DELETE FROM dev_times WHERE id = (SELECT MAX(id) FROM dev_times)"));
    storage::ExecSql(QStringLiteral("DELETE FROM films WHERE id = (SELECT MAX(id) FROM films)"));
    Print(QString::number(rows).rightJustified(9) + QStringLiteral(" rows and a film name of 5,000,000 characters: open ")
          + Number(longOpenMs) + QStringLiteral(" ms, row selected in ") + Number(selectMs) + QStringLiteral(" ms")
          + (formFilled ? QString() : QStringLiteral(" (form not filled!)")) + QStringLiteral(", filter key ")
          + Number(longKeyMs) + QStringLiteral(" ms"));
    storage::ShutDownDatabase();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::MeasureEachSizeInAChild(argc, argv, QStringLiteral("--rows"), {0, 100000, 1000000}, Measure);
}
