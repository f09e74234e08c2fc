// The settings store QUILLO.INI: its sections and keys, and the process-wide
// values read from it at start-up.
#pragma once

#include "platform/IniStore.h"

#include <QString>

namespace quillo {

// ---- Values filled from the settings store ----
// (The encryption mode is field encryption's EncryptionMode, EncDLL.h.)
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
// REPORT/PICTURES: how many pictures of pages an HTML run report holds (0 to 10000).
int LoadReportPictureLimit(int fallback);

// The stand-alone browser (section BROWSER): program, debugging port on
// 127.0.0.1 and its own profile folder.
struct BrowserSettings {
    QString binary;
    int port = 0; // 0: any free port
    QString profile;
};
BrowserSettings LoadBrowserSettings();

// Calendar and mail sources (section OUTLOOK): CALENDAR is one .ics file or a
// folder tree of them, MAILDIR the inbox, SYNC COMMAND the mail-sync command
// that stands for Send/Receive (run by the shell; empty: none) and SYNC TIMEOUT
// its time limit in seconds.
struct MailSources {
    QString calendar;
    QString maildir;
    QString syncCommand;
    int syncTimeout = 60;
};
MailSources LoadMailSources();
// Where they are looked for without a setting: Evolution's calendar file in
// $XDG_DATA_HOME and ~/Maildir.
MailSources DefaultMailSources();
// Writes CALENDAR and MAILDIR (an empty one: no such source).
void SaveMailSourcePaths(const QString& calendar, const QString& maildir);
// A configured calendar or inbox exists.
bool OutlookInstalled();

} // namespace quillo
