// Process-wide values of the main program: where the data is, who is logged in
// and what the command line asked for. Each lives for the whole process and
// starts empty, false or 0.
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

extern bool ScriptEnded;
extern int HostMode; // 0 in the main program, 1 in the browser plug-in

// The program's arguments after its name, as ParseCommandLine reads them.
extern QStringList CommandLineArguments;

// The folder of the running program, with a closing "/".
QString ProgramDir();
// $QUILLO_DATA_DIR when set, else ProgramDir() + "Data/"; always with a closing "/".
QString DefaultDataDir();
// A data folder of its own ($QUILLO_DATA_DIR) that is new or empty gets what the
// program needs from the shipped one: the transformation files, an empty
// parameter store and the shared template. Nothing there is replaced.
void PrepareDataFolder(const QString& dataDir);

// Fills CurrentUser, CurrentPassword, CmdScript, CmdExecInIE, CmdAutoClose and
// CmdParams from CommandLineArguments ("/LOGIN", "/PASSWORD", "/SCRIPT", "/EXEC",
// "/AUTOCLOSE", "/PARAM1".."/PARAM10"; switch names in any letter case, the
// value is always the next argument, the last occurrence wins).
void ParseCommandLine();

// CmdParams[index] for 1 to 10, else "".
QString GetArrayParam(int index);

// Ends the process at once with the given status, output flushed.
[[noreturn]] void TerminateProgram(int status);

} // namespace quillo
