#pragma once
// Shared set-up of the tools' window tests: the timer's test surroundings (fake clock, scripted
// boxes, recorded programs), a temporary database, and development times to work on.
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/Dialogs.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/WindowArtifacts.h"
#include "tests/timer/test_window_support.h"
#include "tools/DevTimeRows.h"

namespace toolstest {

inline storage::DevTimeRow Row(const QString& developer, const QString& film, const QString& dilution,
                               const QString& iso, double temperatureC, int64_t seconds)
{
    storage::DevTimeRow r;
    r.Developer = developer;
    r.Film = film;
    r.Dilution = dilution;
    r.Iso = iso;
    r.TemperatureC = temperatureC;
    r.DurationSec = seconds;
    return r;
}

inline int64_t AddDevTime(const QString& developer, const QString& film, const QString& dilution, const QString& iso,
                          double temperatureC, int64_t seconds)
{
    return tools::SaveDevTimeRow(0, Row(developer, film, dilution, iso, temperatureC, seconds));
}

inline int CountRows(const QString& table)
{
    return storage::QueryScalarInt(QStringLiteral("SELECT COUNT(*) FROM ") + table);
}

// Types into a field as a user does (focus, then keys), replacing what it holds.
inline void TypeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Runs `action` on the modal window once it is open (the next time the event loop turns).
inline void WhenModalOpens(std::function<void(QWidget*)> action)
{
    QTimer::singleShot(0, qApp, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        action(modal);
        if (modal != nullptr && modal->isVisible())
            modal->close();
    });
}

} // namespace toolstest
