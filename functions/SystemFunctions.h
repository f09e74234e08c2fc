// The system, file and string functions of the script library: dialogs and the
// output pane, stored and command-line parameters, files, waiting, the
// clipboard, starting programs and script-host files, and the run-time wrappers.
#pragma once

#include "functions/ScriptLibrary.h"

#include <QString>

namespace quillo::script {

// Ends every Sleep in progress at once, the nested ones included. The host
// calls it when it stops a script (after Engine::Stop), so that a script
// waiting in Sleep ends without waiting out the time.
void EndScriptWaits();

// The folder for the temporary script files (TmpActiveScript.*), which may hold
// parameter values: the user's own runtime folder "quillo-scripts/".
QString TemporaryScriptDir();

} // namespace quillo::script
