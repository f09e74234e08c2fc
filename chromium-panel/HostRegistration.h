// Registration of the plug-in host with Chromium: the native-messaging host
// manifest that lets the extension start qiloexpbr, per user and, for root,
// system-wide. Registering twice leaves the same files; unregistering what was
// never registered succeeds.
#pragma once

#include <QString>
#include <QStringList>

namespace quillo::band {

// The extension's fixed ID (from the key in its manifest) and its origin.
inline constexpr const char* kExtensionId = "acpmbfmflabfhkmdnfncmhcbbhcapmak";
QString ExtensionOrigin();
// The host's name as the extension asks for it.
inline constexpr const char* kHostName = "org.quillo.qiloexpbr";

// The folders the manifest goes to: the user's Chromium configuration
// ($XDG_CONFIG_HOME/chromium, else ~/.config/chromium; a relative
// XDG_CONFIG_HOME counts as unset), and for root also the system's
// ($QUILLO_CHROMIUM_SYSTEM_DIR, else /etc/chromium). None, with the reason in
// *error, when HOME is needed and is empty or not an absolute path.
QStringList HostManifestDirs(bool systemWide, QString* error);
bool RunningAsRoot();

// The manifest text for the host program at hostPath.
QByteArray HostManifest(const QString& hostPath);

// Writes (or removes) the manifest in each folder; false with the reason when a
// file cannot be written or removed. A link at the manifest's name is replaced
// (or removed), never written through. The paths touched go to *files.
bool RegisterHost(const QString& hostPath, bool systemWide, QStringList* files, QString* error);
bool UnregisterHost(bool systemWide, QStringList* files, QString* error);

} // namespace quillo::band
