// Opening files and addresses with the user's desktop programs.
#pragma once

#include <QString>

namespace quillo {

// Opens a file or address with the user's preferred program (xdg-open, or the
// program named by $QUILLO_OPENER). Returns false when the opener cannot start.
bool openWithDesktop(const QString& target);
// That program: $QUILLO_OPENER, else xdg-open.
QString desktopOpener();

} // namespace quillo
