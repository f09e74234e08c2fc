// The Quillo button of the stand-alone browser: the native-messaging host
// manifest that names the plug-in host (qiloexpbr). The main window's Tools menu
// adds and removes it.
#pragma once

#include <QString>

namespace quillo::band {

// Where the manifest is written, below the user's configuration folder.
QString BrowserButtonManifestPath();

// True when a manifest written by this program is there.
bool BrowserButtonPresent();

// True when the plug-in host is installed beside this program.
bool PlugInHostInstalled();

// Writes (add) or removes the manifest and tells the user to restart the
// browser. Throws std::runtime_error when the file cannot be written or removed.
void SetBrowserButton(bool add);

} // namespace quillo::band
