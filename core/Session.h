// The session of a program: where the data is, who is logged in and what the
// command line asked for, and the steps that fill these values. Each value lives
// for the whole process and starts empty, false or 0; layers below the session
// get what they need of it passed down (the parameter store's scope).
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace quillo {

extern QString DataDir;           // data folder, with a closing "/"
extern QString GenericDir;        // DataDir + "_Generic/"
extern QString UserDir;           // DataDir + CurrentUser + "/"
extern QString CurrentScriptPath; // the script last resolved from the tree

extern QString CurrentUser;     // always upper case
extern QString CurrentPassword; // as entered (trimmed only from the command line)
extern QString CurrentFullName;
extern QString CurrentHomePage;
extern QString CurrentRole; // encrypted at login, decrypted by the main window

extern QString CmdScript;
extern bool CmdAutoClose;
extern int CmdExecInIE;
extern std::array<QString, 11> CmdParams; // entries 1 to 10

extern int HostMode; // 0 in the main program, 1 in the browser plug-in

// The program's arguments after its name, as ParseCommandLine reads them.
extern QStringList CommandLineArguments;

// Starts a session as every program does: reads the settings (the encryption
// mode and the language; throws a runtime_error naming the settings file when it
// cannot be used), sets HostMode, the data folder (a new one prepared from the
// shipped one), GenericDir and CommandLineArguments.
void StartSession(int hostMode, const QStringList& arguments);

// After a login: UserDir and the parameter store's scope follow DataDir and
// CurrentUser.
void EnterUserSession();

} // namespace quillo
