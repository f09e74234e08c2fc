// The data folder: where it is, and what a new one receives.
#pragma once

#include <QString>

namespace quillo {

// $QUILLO_DATA_DIR when set, else ProgramDir() + "Data/"; always with a closing "/".
QString DefaultDataDir();
// A data folder of its own ($QUILLO_DATA_DIR) gets what the program needs from
// the shipped one (shippedDir, by default ProgramDir() + "Data/"): the
// transformation files and the shared template when missing, and, when the
// folder is new or empty, a parameter store without records. No user's record
// is copied, and an existing folder that lost its parameter store does not get
// a new one (opening it then says so). Nothing there is replaced.
void PrepareDataFolder(const QString& dataDir);
void PrepareDataFolder(const QString& dataDir, const QString& shippedDir);

} // namespace quillo
