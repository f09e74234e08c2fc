// The user's manual and the reference pages, opened with the user's programs.
#pragma once

#include "ProgramFolder.h"

#include <QString>

namespace quillo {

// The manual's file name.
inline constexpr const char* kManualFileName = "Quillo User's Manual.pdf";

// The folder of the documentation (manual, function reference, samples page):
// the program folder itself, else share/doc/quillo of the prefix the program
// sits in (PREFIX/bin or PREFIX/lib/quillo; a build tree has the same layout).
// The program folder when none holds the manual, so that a missing manual is
// named where it was looked for first.
QString DocumentationDir(const QString& programDir = ProgramDir());

// Opens folder + "Quillo User's Manual.pdf"; says so when it is missing or no
// viewer starts.
void OpenManual(const QString& folder);

} // namespace quillo
