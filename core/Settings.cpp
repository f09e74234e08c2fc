/*
 * Reads and writes QUILLO.INI: each load or save opens a new IniStore on SettingsFilePath, which
 * is worked out from the environment on every call, and uses the section names below. Some loads
 * fill the process-wide values (encryption mode, language file, Outlook counts), and
 * SaveOutlookSettings writes the store before it updates them. A missing key falls back to a
 * default given in the call or by a struct's member initialisers.
 */
#include "core/Settings.h"

#include "params/EncDLL.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>


namespace quillo {

QString LanguageFile;
int OutlookUpcomingDays = 0;
int OutlookRecentDays = 0;
bool OutlookAtStartup = false;

namespace {
const QString kFormPos = QStringLiteral("FORMPOS");
const QString kFormSize = QStringLiteral("FORMSIZE");
const QString kTimer = QStringLiteral("TIMER");
const QString kOutlook = QStringLiteral("OUTLOOK");
const QString kLang = QStringLiteral("LANG");
const QString kParam = QStringLiteral("PARAM");
const QString kBrowser = QStringLiteral("BROWSER");

QString homePath(const QString& relative)
{
    return QDir::homePath() + QLatin1Char('/') + relative;
}
} // namespace

// Both values are read from the store on each call; the mode goes into field encryption's
// EncryptionMode.
void InitGlobalModule()
{
    EncryptionMode = LoadEncryptionMode();
    LoadLanguageSetting();
}

// ---- store ----

QString ConfigDir()
{
    // QUILLO_CONFIG_DIR is used as given, with no "/quillo" added; XDG_CONFIG_HOME=/x gives
    // /x/quillo, and neither set gives the home folder's .config/quillo.
    const QString own = qEnvironmentVariable("QUILLO_CONFIG_DIR");
    if (!own.isEmpty())
        return own;
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    return (xdg.isEmpty() ? homePath(QStringLiteral(".config")) : xdg) + QStringLiteral("/quillo");
}

QString SettingsFilePath()
{
    return ConfigDir() + QStringLiteral("/QUILLO.INI");
}

IniStore SettingsStore()
{
    return IniStore(SettingsFilePath());
}

int LoadEncryptionMode()
{
    // The mode is stored encrypted with the "*" prefix; a missing or blank value, or one that does
    // not decrypt to a whole number, gives mode 0.
    const QString stored = SettingsStore().readString(kParam, QStringLiteral("SETTING")).trimmed();
    if (stored.isEmpty())
        return 0;
    bool ok = false;
    const int mode = QString::fromStdString(DecryptField("*", stored.toStdString())).toInt(&ok);
    return ok ? mode : 0;
}

void SaveEncryptionMode(int mode)
{
    SettingsStore().writeString(kParam, QStringLiteral("SETTING"),
                                QString::fromStdString(EncryptField("*", std::to_string(mode))));
}

void LoadLanguageSetting()
{
    LanguageFile = SettingsStore().readString(kLang, QStringLiteral("VALUE"));
}

void SaveLanguageSetting()
{
    SettingsStore().writeString(kLang, QStringLiteral("VALUE"), LanguageFile);
}

void LoadOutlookSettings()
{
    const IniStore store = SettingsStore();
    OutlookUpcomingDays = store.readInteger(kOutlook, QStringLiteral("UPCOMING DAYS"), 0);
    OutlookRecentDays = store.readInteger(kOutlook, QStringLiteral("RECENT DAY"), 0);
    OutlookAtStartup = store.readBool(kOutlook, QStringLiteral("STARTUP"), false);
}

bool SaveOutlookSettings(int upcomingDays, int recentDays, bool atStartup)
{
    // The check comes before any write, so a negative count leaves both the file and the values
    // untouched.
    if (upcomingDays < 0 || recentDays < 0)
        return false;
    IniStore store = SettingsStore();
    store.writeInteger(kOutlook, QStringLiteral("UPCOMING DAYS"), upcomingDays);
    store.writeInteger(kOutlook, QStringLiteral("RECENT DAY"), recentDays);
    store.writeBool(kOutlook, QStringLiteral("STARTUP"), atStartup);
    OutlookUpcomingDays = upcomingDays;
    OutlookRecentDays = recentDays;
    OutlookAtStartup = atStartup;
    return true;
}

FormPlacement LoadFormPlacement()
{
    const IniStore store = SettingsStore();
    // A default-built FormPlacement supplies each missing key's fallback (top 139, left 5, width
    // 600, height 400).
    const FormPlacement d;
    return {store.readInteger(kFormPos, QStringLiteral("TOP"), d.top),
            store.readInteger(kFormPos, QStringLiteral("LEFT"), d.left),
            store.readInteger(kFormSize, QStringLiteral("WIDTH"), d.width),
            store.readInteger(kFormSize, QStringLiteral("HEIGHT"), d.height)};
}

void SaveFormPlacement(const FormPlacement& p)
{
    IniStore store = SettingsStore();
    store.writeInteger(kFormPos, QStringLiteral("TOP"), p.top);
    store.writeInteger(kFormPos, QStringLiteral("LEFT"), p.left);
    store.writeInteger(kFormSize, QStringLiteral("WIDTH"), p.width);
    store.writeInteger(kFormSize, QStringLiteral("HEIGHT"), p.height);
}

int LoadCommandLineExecTime()
{
    // 2000 milliseconds when the key is missing.
    return SettingsStore().readInteger(kTimer, QStringLiteral("CMDLN_EXEC_TIME"), 2000);
}

int LoadReportPictureLimit(int fallback)
{
    // The stored or fallback count is forced into 0 to 10000: 25000 gives 10000, -3 gives 0.
    return std::clamp(SettingsStore().readInteger(QStringLiteral("REPORT"), QStringLiteral("PICTURES"), fallback), 0,
                      10000);
}

BrowserSettings LoadBrowserSettings()
{
    const IniStore store = SettingsStore();
    BrowserSettings s;
    // Without keys: the program "chromium", port 0 and a profile folder inside ConfigDir.
    s.binary = store.readString(kBrowser, QStringLiteral("BINARY"), QStringLiteral("chromium"));
    s.port = store.readInteger(kBrowser, QStringLiteral("PORT"), 0);
    s.profile =
        store.readString(kBrowser, QStringLiteral("PROFILE"), ConfigDir() + QStringLiteral("/chromium-profile"));
    return s;
}

MailSources DefaultMailSources()
{
    // An empty XDG_DATA_HOME counts as unset, as in ConfigDir.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = homePath(QStringLiteral(".local/share"));
    MailSources s;
    s.calendar = data + QStringLiteral("/evolution/calendar/system/calendar.ics");
    s.maildir = homePath(QStringLiteral("Maildir"));
    return s;
}

MailSources LoadMailSources()
{
    const IniStore store = SettingsStore();
    const MailSources defaults = DefaultMailSources();
    MailSources s;
    s.calendar = store.readString(kOutlook, QStringLiteral("CALENDAR"), defaults.calendar);
    s.maildir = store.readString(kOutlook, QStringLiteral("MAILDIR"), defaults.maildir);
    // SYNC COMMAND is trimmed, so a value of blanks alone means no command; SYNC TIMEOUT falls
    // back to the struct's 60 seconds.
    s.syncCommand = store.readString(kOutlook, QStringLiteral("SYNC COMMAND"), QString()).trimmed();
    s.syncTimeout = store.readInteger(kOutlook, QStringLiteral("SYNC TIMEOUT"), s.syncTimeout);
    return s;
}

void SaveMailSourcePaths(const QString& calendar, const QString& maildir)
{
    IniStore store = SettingsStore();
    store.writeString(kOutlook, QStringLiteral("CALENDAR"), calendar);
    store.writeString(kOutlook, QStringLiteral("MAILDIR"), maildir);
}

bool OutlookInstalled()
{
    const MailSources s = LoadMailSources();
    const QFileInfo calendar(s.calendar);
    // The calendar may be a file or a folder, the inbox must be a folder; either one existing is
    // enough.
    return (calendar.isFile() || calendar.isDir()) || QFileInfo(s.maildir).isDir();
}

} // namespace quillo
