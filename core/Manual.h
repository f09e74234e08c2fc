// The user's manual, opened with the user's PDF viewer.
#pragma once

#include <QString>

namespace quillo {

// Opens folder + "Quillo User's Manual.pdf"; says so when it is missing or no
// viewer starts.
void OpenManual(const QString& folder);

} // namespace quillo
