#include "timer/InfoLine.h"

#include <cmath>

#include "platform/Clock.h"
#include "storage/Db.h"
#include "storage/DevTimes.h"
#include "timer/Format.h"
#include "timer/State.h"

namespace timer {

QString StockDeveloperNotice()
{
    const DevelopmentRecord& d = CurrentDevelopment;
    if (CurrentDevelopmentId == 0 || d.ProcKind == 1)
        return QString();

    const QString key = QString::number(CurrentDevelopmentId) + QLatin1Char('/')
        + QString::number(d.MemoFilms) + QLatin1Char('/') + QString::number(d.DevTimeId)
        + QLatin1Char('/') + d.Dilution;
    if (key == StockNoticeKey)
        return StockNoticeText;
    StockNoticeKey = key;
    StockNoticeText.clear();

    const int64_t films = d.MemoFilms;
    if (films <= 0 || storage::DilutionFactor(d.Dilution) != 1.0)
        return StockNoticeText;

    StockNoticeText = QStringLiteral("Révélateur stock déjà utilisé : ") + QString::number(films)
        + QStringLiteral(" film(s) traité(s). Temps à allonger.");

    // Worked out while drawing: another program's lock must never hold the picture up. The
    // notice then goes without its suggested time, and is worked out again at the next drawing.
    storage::BusyWaitScope noWait(0);
    storage::DeveloperCoefficients coefficients;
    storage::LoadDeveloperCoefficients(d.Developer, coefficients);
    if (storage::LastErrorIsBusy())
        StockNoticeKey.clear();
    const double pct = coefficients.StockFilmPct;
    storage::DevTimeRow devTime;
    const bool devTimeRead = pct > 0 && d.DevTimeId > 0 && storage::LoadDevTime(d.DevTimeId, devTime);
    if (pct > 0 && d.DevTimeId > 0 && !devTimeRead && storage::LastErrorIsBusy())
        StockNoticeKey.clear();
    const double added = pct * static_cast<double>(films);
    const double lengthened = static_cast<double>(devTime.DurationSec) * (added / 100.0 + 1.0) + 0.5;
    // Absurd coefficients give no time a step could hold, or no number at all: the notice then
    // goes without a suggestion, as when no time is known, rather than show an impossible one.
    if (devTimeRead && std::isfinite(added) && lengthened >= 0 && lengthened <= 2147483647.0) {
        const int64_t base = devTime.DurationSec;
        const int64_t suggested = static_cast<int64_t>(lengthened);
        StockNoticeText = QStringLiteral("Révélateur stock déjà utilisé : ") + QString::number(films)
            + QStringLiteral(" film(s). Temps suggéré ") + FormatDuration(suggested)
            + QStringLiteral(" au lieu de ") + FormatDuration(base) + QStringLiteral(" (+")
            + QString::number(added, 'f', 1) + QStringLiteral(" %).");
    }
    return StockNoticeText;
}

QString DevelopmentInfoLine()
{
    const DevelopmentRecord& d = CurrentDevelopment;
    if (CurrentDevelopmentId == 0)
        return QStringLiteral("Aucun scénario actif : G pour gérer les scénarios, N pour en créer un.");

    const QString separator = QStringLiteral("   |   ");
    QString t;
    if (d.ProcKind == 1) {
        t = QStringLiteral("Procédé");
        if (d.TargetTemp > 0) {
            t += QStringLiteral(" : ") + FormatTemperature(d.TargetTemp) + QStringLiteral(" °C");
            if (d.TempTol > 0)
                t += QStringLiteral(" (± ") + FormatTemperature(d.TempTol) + QLatin1Char(')');
        }
        if (!d.Notes.isEmpty())
            t += QStringLiteral("   ") + d.Notes;
    } else {
        if (d.MemoOrigSec > 0)
            t = QStringLiteral("Temps d'origine ") + FormatDuration(d.MemoOrigSec);
        if (d.MemoLastSec > 0) {
            if (!t.isEmpty())
                t += separator;
            t += QStringLiteral("dernier ") + FormatDuration(d.MemoLastSec);
            // A date the calendar cannot show (a damaged row) is left out, as no date is.
            const QString date =
                d.MemoLastDate > 0 ? platform::FormatLocalEpoch(d.MemoLastDate, QStringLiteral("%dd/%mm")) : QString();
            if (!date.isEmpty())
                t += QStringLiteral(" (") + date + QLatin1Char(')');
        }
        // The notes are the scenario's own whatever its kind (the wizard saves them for a
        // black-and-white one too).
        if (!d.Notes.isEmpty()) {
            if (!t.isEmpty())
                t += separator;
            t += d.Notes;
        }
    }
    if (d.MemoFilms > 0) {
        if (!t.isEmpty())
            t += separator;
        t += QString::number(d.MemoFilms) + QStringLiteral(" film(s)");
    }
    return t;
}

void ForgetStockNotice()
{
    StockNoticeKey.clear();
}

} // namespace timer
