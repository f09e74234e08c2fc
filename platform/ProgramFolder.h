// Where the running program is: the folder its resources (libraries, Data,
// Language) sit in.
#pragma once

#include "platform/ModuleFile.h"

#include <QString>

namespace quillo {

// The folder of the running program, with a closing "/".
QString ProgramDir();

// True when the program runs from an installation (<prefix>/bin with its
// resources in <prefix>/share/quillo/shipped/), false when it runs from a build folder
// with its resources beside it.
bool IsInstalled();

// The folder of the read-only resources (Language/, the Data template):
// ProgramDir() in a build folder, <prefix>/share/quillo/shipped/ once installed; with a
// closing "/".
QString ResourceDir();

} // namespace quillo
