#include "Global.h"

#include "DesktopOpen.h"
#include "EncDLL.h"
#include "Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <unistd.h>

namespace quillo {

int EncryptionMode = 0;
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

void InitGlobalModule()
{
    EncryptionMode = LoadEncryptionMode();
    LoadLanguageSetting();
}

// ---- store ----

QString ConfigDir()
{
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

QString LoadCertificate()
{
    return SettingsStore().readString(kParam, QStringLiteral("VALID"));
}

void SaveCertificate(const QString& certificate)
{
    SettingsStore().writeString(kParam, QStringLiteral("VALID"), certificate);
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
    return SettingsStore().readInteger(kTimer, QStringLiteral("CMDLN_EXEC_TIME"), 2000);
}

BrowserSettings LoadBrowserSettings()
{
    const IniStore store = SettingsStore();
    BrowserSettings s;
    s.binary = store.readString(kBrowser, QStringLiteral("BINARY"), QStringLiteral("chromium"));
    s.port = store.readInteger(kBrowser, QStringLiteral("PORT"), 0);
    s.profile =
        store.readString(kBrowser, QStringLiteral("PROFILE"), ConfigDir() + QStringLiteral("/chromium-profile"));
    return s;
}

MailSources LoadMailSources()
{
    const IniStore store = SettingsStore();
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = homePath(QStringLiteral(".local/share"));
    return {store.readString(kOutlook, QStringLiteral("CALENDAR"),
                             data + QStringLiteral("/evolution/calendar/system/calendar.ics")),
            store.readString(kOutlook, QStringLiteral("MAILDIR"), homePath(QStringLiteral("Maildir")))};
}

bool OutlookInstalled()
{
    const MailSources s = LoadMailSources();
    return QFileInfo(s.calendarFile).isFile() || QFileInfo(s.maildir).isDir();
}

// ---- helpers ----

bool IsWebAddress(const QString& text)
{
    const QString u = text.toUpper();
    return u.contains(QLatin1String("HTTP://")) || u.contains(QLatin1String("HTTPS://")) ||
           u.contains(QLatin1String("WWW."));
}

QString UrlFolder(const QString& address)
{
    const qsizetype p = address.lastIndexOf(QLatin1Char('/'));
    if (address.isEmpty() || p < 0)
        return {};
    QString result = address.mid(p).contains(QLatin1Char('.')) ? address.left(p + 1) : address;
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

QString UrlExtension(const QString& address)
{
    const qsizetype p = address.lastIndexOf(QLatin1Char('.'));
    return p < 0 ? QString() : address.mid(p + 1);
}

QString UrlWithoutLastPart(const QString& address)
{
    const qsizetype p = std::max(address.lastIndexOf(QLatin1Char('/')), address.lastIndexOf(QLatin1Char('?')));
    return p < 0 ? address : address.left(p + 1);
}

QString DoubleQuotes(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString ProgramStartErrorText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("The system is out of memory or resources. ");
    case 2:
        return QStringLiteral("The specified file was not found. ");
    case 3:
        return QStringLiteral("The specified path was not found. ");
    case 11:
        return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image). ");
    default:
        return {};
    }
}

int ProgramStartErrorCode(int errnoValue, const QString& program)
{
    switch (errnoValue) {
    case ENOMEM:
    case EAGAIN:
        return 0;
    case ENOENT: {
        const qsizetype slash = program.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !QFileInfo(program.left(slash)).isDir())
            return 3;
        return 2;
    }
    case ENOTDIR:
        return 3;
    case ENOEXEC:
    case ELIBBAD:
    case ELIBEXEC:
        return 11;
    case EACCES:
    case EPERM:
        return 5;
    default:
        return 31;
    }
}

bool OpenInNewBrowser(const QString& address)
{
    const BrowserSettings s = LoadBrowserSettings();
    QDir().mkpath(s.profile);
    QStringList args {QStringLiteral("--user-data-dir=") + s.profile,
                      QStringLiteral("--remote-debugging-port=%1").arg(s.port), QStringLiteral("--no-first-run")};
    if (::geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    args << QStringLiteral("--new-window") << address;
    return QProcess::startDetached(s.binary, args);
}

void OpenManual(const QString& folder)
{
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString path = base + QStringLiteral("Quillo User's Manual.pdf");
    if (!QFileInfo::exists(path)) {
        prompts().showMessage(QStringLiteral("Cannot locate ") + path);
        return;
    }
    if (!openWithDesktop(path))
        prompts().showMessage(
            QStringLiteral("Unable to open PDF Online help file. Verify that you have Acrobat installed."));
}

} // namespace quillo
