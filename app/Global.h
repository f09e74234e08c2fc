// Process-wide settings values, the settings store QUILLO.INI and the small
// helpers shared across the suite.
#pragma once

#include "IniStore.h"

#include <QString>

namespace quillo {

// ---- Values filled from the settings store ----
extern int EncryptionMode;   // 0 standard, 1 custom, 2 double
extern QString LanguageFile; // file in the Language folder; empty = built-in texts
extern int OutlookUpcomingDays;
extern int OutlookRecentDays;
extern bool OutlookAtStartup;

// Reads the encryption mode and the language choice, as at program start.
void InitGlobalModule();

// ---- The settings store ----
// $QUILLO_CONFIG_DIR, else $XDG_CONFIG_HOME/quillo, else ~/.config/quillo.
QString ConfigDir();
QString SettingsFilePath(); // ConfigDir() + "/QUILLO.INI"
IniStore SettingsStore();

int LoadEncryptionMode();
void SaveEncryptionMode(int mode); // PARAM/SETTING, encrypted with the "*" prefix
QString LoadCertificate();         // PARAM/VALID
void SaveCertificate(const QString& certificate);

void LoadLanguageSetting();
void SaveLanguageSetting();

void LoadOutlookSettings();
// Writes the three Outlook keys and updates the values; only when both day
// counts are 0 or more (returns false otherwise, writing nothing).
bool SaveOutlookSettings(int upcomingDays, int recentDays, bool atStartup);

struct FormPlacement {
    int top = 139;
    int left = 5;
    int width = 600;
    int height = 400;
};
FormPlacement LoadFormPlacement();
void SaveFormPlacement(const FormPlacement& placement);
int LoadCommandLineExecTime(); // TIMER/CMDLN_EXEC_TIME, milliseconds

// The stand-alone browser (section BROWSER): program, debugging port on
// 127.0.0.1 and its own profile folder.
struct BrowserSettings {
    QString binary;
    int port = 0; // 0: any free port
    QString profile;
};
BrowserSettings LoadBrowserSettings();

// Calendar and mail sources (section OUTLOOK, keys CALENDAR and MAILDIR).
struct MailSources {
    QString calendarFile;
    QString maildir;
};
MailSources LoadMailSources();
bool OutlookInstalled();

// ---- Helpers ----
bool IsWebAddress(const QString& text);
QString UrlFolder(const QString& address);
QString UrlExtension(const QString& address);
QString UrlWithoutLastPart(const QString& address);
QString DoubleQuotes(const QString& text);

// Result codes of a failed program start and their texts.
QString ProgramStartErrorText(int code);
int ProgramStartErrorCode(int errnoValue, const QString& program);

// Opens the address in a new window of the stand-alone browser.
bool OpenInNewBrowser(const QString& address);
// Opens folder + "Quillo User's Manual.pdf" with the user's PDF viewer.
void OpenManual(const QString& folder);

} // namespace quillo
