// The command-line script host: runs a .vbs, .js or .jse file with the
// WScript, App and CreateObject objects.
#pragma once

#include "core/CommandLine.h"

#include <QStringList>

namespace activescript {

// Usage text of the program.
QString scriptHostUsage();

// The long options before the file: --batch for //B, --interactive for //I.
const QList<quillo::CommandOption>& scriptHostOptions();

// Runs the command line (without the program name); returns the exit status:
// WScript.Quit's code, 1 after an error, 2 for a wrong command line.
// interactive: messages and Echo go to dialog boxes (a display is present and //I was given).
int runScriptHost(const QStringList& arguments, bool interactive);

// True when the command line asks for interactive use (//I).
bool wantsInteractive(const QStringList& arguments);

// The whole program: options, --help and --version, the dialogs of interactive
// use, the run. The wscript program takes its plain runs itself (ScriptFile.h)
// and leaves the rest to this, in a module.
int wscriptMain(int argc, char** argv);

} // namespace activescript
