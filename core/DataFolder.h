// The data folder: where it is, and what a new one receives.
#pragma once

#include <QString>

namespace quillo {

// $QUILLO_DATA_DIR when set, else ProgramDir() + "Data/"; always with a closing "/".
QString DefaultDataDir();
// A data folder of its own ($QUILLO_DATA_DIR) that is new or empty gets what the
// program needs from the shipped one: the transformation files, an empty
// parameter store and the shared template. Nothing there is replaced.
void PrepareDataFolder(const QString& dataDir);

} // namespace quillo
