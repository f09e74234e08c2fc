// The user's manual and the reference pages, opened with the user's programs.
#pragma once

#include <QString>

namespace quillo {

// The manual's file name.
inline constexpr const char* kManualFileName = "Quillo User's Manual.pdf";

// The folder of the documentation: the program folder in a build tree, else
// share/doc/quillo beside the program's folder under an install prefix (the
// program in PREFIX/bin or PREFIX/lib/quillo). The program folder when neither
// holds the manual, so that a missing manual is named where it belongs.
QString DocumentationDir();

// Opens folder + "Quillo User's Manual.pdf"; says so when it is missing or no
// viewer starts.
void OpenManual(const QString& folder);

} // namespace quillo
