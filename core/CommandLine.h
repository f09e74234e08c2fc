// The main program's command line: the switches of a start from a shell or a
// scheduler, read into the session's values.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

// Fills CurrentUser, CurrentPassword, CmdScript, CmdExecInIE, CmdAutoClose and
// CmdParams from CommandLineArguments ("/LOGIN", "/PASSWORD", "/SCRIPT", "/EXEC",
// "/AUTOCLOSE", "/PARAM1".."/PARAM10"; switch names in any letter case, the
// value is always the next argument, the last occurrence wins).
void ParseCommandLine();

// Takes "--password-file FILE" or "--password-stdin" out of args and reads the
// password it names (SecretInput.h); ParseCommandLine then uses it as /PASSWORD
// would be, without the password standing in the process list. False, with
// error set, when the password cannot be had or is given more than one way.
bool TakePasswordOption(QStringList& args, QString& error);

// The password TakePasswordOption read, if it read one.
std::optional<QString> OptionPassword();
// Forgets it.
void ClearPasswordOption();

// CmdParams[index] for 1 to 10, else "".
QString GetArrayParam(int index);

} // namespace quillo
