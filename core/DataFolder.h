// The data folder: where it is, what a new one receives, and the script files
// of a user's tree in it.
#pragma once

#include <QString>
#include <QStringList>

namespace quillo {

// The data folder, always with a closing "/":
//  1. $QUILLO_DATA_DIR when set;
//  2. a program run from its build folder: ProgramDir() + "Data/";
//  3. an installed program: the shared folder that the system-wide settings
//     file names (SystemSettingsFile(), key "Folder" of section [Data]), else
//     the user's own $XDG_DATA_HOME/quillo/Data/.
QString DefaultDataDir();

// What DefaultDataDir chooses from, and the choice.
struct DataDirSources {
    QString environment;    // $QUILLO_DATA_DIR
    bool installed = false; // IsInstalled()
    QString programDir;     // ProgramDir()
    QString settingsFile;   // SystemSettingsFile()
    QString dataHome;       // $XDG_DATA_HOME or its default
};
QString ChooseDataDir(const DataDirSources& sources);

// The system-wide settings file: quillo/quillo.conf in the first folder of
// $XDG_CONFIG_DIRS (default /etc/xdg) that has one; "" when none has.
QString SystemSettingsFile();

// The folder a new data folder is seeded from: ResourceDir() + "Data/".
QString ShippedDataDir();

// A data folder of its own gets what the program needs from the shipped one
// (shippedDir, by default ShippedDataDir()): the transformation files and the
// shared template when missing, and, when the folder is new or empty, a
// parameter store without records. No user's record is copied, and an existing
// folder that lost its parameter store does not get a new one (opening it then
// says so). Nothing there is replaced.
void PrepareDataFolder(const QString& dataDir);
void PrepareDataFolder(const QString& dataDir, const QString& shippedDir);

// A new user's folder dataDir + key starts with the scripts of the shipped
// folder of that name, when there is one (the demo user's): every file below
// it, none replaced. Nothing when dataDir is the shipped folder.
void SeedUserFolder(const QString& dataDir, const QString& key);
void SeedUserFolder(const QString& dataDir, const QString& key, const QString& shippedDir);

// The script files below userDir, as "/SCRIPT" takes them: paths relative to
// it with "/" between folders, in name order; hidden files left out.
QStringList UserScriptFiles(const QString& userDir);

} // namespace quillo
