// The main program's command line: the switches of a start from a shell or a
// scheduler, read into the session's values.
#pragma once

#include <QString>

namespace quillo {

// Fills CurrentUser, CurrentPassword, CmdScript, CmdExecInIE, CmdAutoClose and
// CmdParams from CommandLineArguments ("/LOGIN", "/PASSWORD", "/SCRIPT", "/EXEC",
// "/AUTOCLOSE", "/PARAM1".."/PARAM10"; switch names in any letter case, the
// value is always the next argument, the last occurrence wins).
void ParseCommandLine();

// CmdParams[index] for 1 to 10, else "".
QString GetArrayParam(int index);

} // namespace quillo
