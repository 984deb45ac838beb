#include "storage/Settings.h"

#include <cmath>
#include <map>

#include "storage/Db.h"
#include "storage/Parsers.h"
#include "storage/ProgramArguments.h"

namespace storage {

// Globals of the settings module.
double UiScaleSetting = 0.0;

namespace {
constexpr double kSmallestScale = 0.5;
constexpr double kLargestScale = 6.0;
} // namespace

namespace {
// The settings another program's lock kept out, by key, with the latest value asked for.
std::map<QString, QString> g_waitingSettings;
} // namespace

QString ReadSetting(const QString& key, const QString& defaultValue)
{
    // A value still waiting to be written is the one asked for last: the stored one is older.
    const auto waiting = g_waitingSettings.find(key);
    if (waiting != g_waitingSettings.end())
        return waiting->second;
    BindText(1, key);
    if (!StartQuery(QStringLiteral("SELECT setting_value FROM settings WHERE setting_key = ?")))
        return defaultValue;
    QString value = defaultValue;
    if (NextRow())
        value = ColumnText(0);   // a NULL value reads as empty, not as the default
    FinishQuery();
    return value;
}

namespace {

bool StoreSetting(const QString& key, const QString& value)
{
    BindText(1, key);
    BindText(2, value);
    return ExecSql(QStringLiteral("INSERT OR REPLACE INTO settings (setting_key, setting_value) VALUES (?, ?)")) == 1;
}
} // namespace

void WriteSetting(const QString& key, const QString& value)
{
    if (StoreSetting(key, value))
        g_waitingSettings.erase(key);
    else if (LastErrorIsBusy())
        g_waitingSettings[key] = value;
}

bool WriteWaitingSettings()
{
    for (auto it = g_waitingSettings.begin(); it != g_waitingSettings.end();) {
        if (!StoreSetting(it->first, it->second) && LastErrorIsBusy())
            return false;
        // Written, or refused for good (a damaged file): not kept waiting.
        it = g_waitingSettings.erase(it);
    }
    return true;
}

void ForgetWaitingSettings()
{
    g_waitingSettings.clear();
}

void ReadUiScale()
{
    QString text = ProgramArgumentValue(QStringLiteral("scale="));
    if (text.isEmpty())
        text = ReadSetting(QStringLiteral("ui_scale"), QStringLiteral("auto"));
    UiScaleSetting = 0.0;
    if (text.isEmpty() || text.toLower() == QStringLiteral("auto"))
        return;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = ReadDecimalNumber(text);
    if (!std::isfinite(value) || value < kSmallestScale || value > kLargestScale)
        return;
    UiScaleSetting = value;
}

} // namespace storage
