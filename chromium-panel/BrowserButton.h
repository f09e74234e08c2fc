// The Quillo button of the user's Chromium: an external-extension entry that
// points Chromium to the packed extension beside this program, so that it
// installs the extension (and its toolbar button) at its next start. The main
// window's Tools menu adds and removes it.
#pragma once

#include <QString>

namespace quillo::band {

// Where Chromium on Linux looks for external-extension entries:
// $QUILLO_CHROMIUM_SYSTEM_DIR/extensions, else /usr/share/chromium/extensions.
QString ExternalExtensionsDir();
// The entry for the extension: <its ID>.json in that folder.
QString BrowserButtonEntryPath();
// The packed extension beside this program.
QString PackedExtensionPath();

// True when the entry is there and names a packed Quillo extension.
bool BrowserButtonPresent();

// True when the plug-in host and the packed extension are installed beside
// this program.
bool PlugInHostInstalled();

// Writes (add) the entry and tells the user to restart the browser; removes it
// (when there is one) and says it is gone at the browser's next start. Throws
// std::runtime_error when the entry cannot be written or removed.
void SetBrowserButton(bool add);

} // namespace quillo::band
