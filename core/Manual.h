// The user's manual and the reference pages, opened with the user's programs.
#pragma once

#include "platform/ProgramFolder.h"

#include <QString>

#include <functional>

namespace quillo {

// The manual's file name, and that of its HTML edition beside it.
inline constexpr const char* kManualFileName = "Quillo User's Manual.pdf";
inline constexpr const char* kManualHtmlFileName = "Quillo User's Manual.html";

// The folder of the documentation (manual, function reference, samples page):
// the program folder itself, else share/doc/quillo of the prefix the program
// sits in (PREFIX/bin or PREFIX/lib/quillo; a build tree has the same layout).
// The program folder when none holds the manual, so that a missing manual is
// named where it was looked for first.
QString DocumentationDir(const QString& programDir = ProgramDir());

// Opens folder + "Quillo User's Manual.pdf" with the desktop's opener; says so
// when it is missing. When no viewer shows it (the opener cannot start or ends
// with a failure, as xdg-open does without a PDF viewer), says so and offers
// the HTML edition, which showHtml opens (by default the desktop's opener).
void OpenManual(const QString& folder, std::function<void(const QString& htmlPath)> showHtml = {});

} // namespace quillo
