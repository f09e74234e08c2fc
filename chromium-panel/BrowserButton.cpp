/*
 * Adds or removes the external-extension entry that makes Chromium install the packed Quillo
 * extension. The entry is a JSON file named after the extension id in Chromium's extensions
 * folder, and it points at extension.crx in the resource folder. BrowserButtonPresent reads that
 * entry back, and PlugInHostInstalled checks that the host program and the package both exist.
 */
#include "chromium-panel/BrowserButton.h"

#include "chromium-panel/HostRegistration.h"
#include "platform/ProgramFolder.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <stdexcept>

namespace quillo::band {

namespace {

const char* const kExtensionVersion = "1.3";

} // namespace

// QUILLO_CHROMIUM_SYSTEM_DIR replaces the base folder; when it is unset or empty, the result is
// /usr/share/chromium/extensions.
QString ExternalExtensionsDir()
{
    const QString system = qEnvironmentVariable("QUILLO_CHROMIUM_SYSTEM_DIR");
    return (system.isEmpty() ? QStringLiteral("/usr/share/chromium") : system) + QStringLiteral("/extensions");
}

QString BrowserButtonEntryPath()
{
    return ExternalExtensionsDir() + QLatin1Char('/') + QLatin1String(kExtensionId) + QStringLiteral(".json");
}

QString PackedExtensionPath()
{
    // ResourceDir is joined without a separator, so it must end with one; the same holds for
    // ProgramDir below.
    return ResourceDir() + QStringLiteral("extension.crx");
}

bool BrowserButtonPresent()
{
    QFile file(BrowserButtonEntryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object();
    // A missing or unparsable file gives false. Only an entry whose external_crx ends in
    // /extension.crx counts as present.
    return entry.value(QStringLiteral("external_crx")).toString().endsWith(QStringLiteral("/extension.crx"));
}

bool PlugInHostInstalled()
{
    return QFileInfo(ProgramDir() + QStringLiteral("qiloexpbr")).isExecutable() &&
           QFileInfo::exists(PackedExtensionPath());
}

void SetBrowserButton(bool add)
{
    const QString path = BrowserButtonEntryPath();
    if (add) {
        const QJsonObject entry {
            {QStringLiteral("external_crx"), PackedExtensionPath()},
            {QStringLiteral("external_version"), QLatin1String(kExtensionVersion)},
        };
        const QByteArray text = QJsonDocument(entry).toJson();
        // QSaveFile writes a temporary file and replaces the entry only on commit. With the
        // direct-write fallback off, it fails rather than writing in place. Any failing step
        // throws with the path and the error text.
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        if (!QDir().mkpath(ExternalExtensionsDir()) || !file.open(QIODevice::WriteOnly) ||
            file.write(text) != text.size() || !file.commit())
            throw std::runtime_error(("Cannot write " + path + ": " + file.errorString()).toStdString());
        // Chromium reads the entry only when everyone may read it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        prompts().showMessage(QStringLiteral("You will need to restart Chromium in order to see the Quillo button."),
                              MessageKind::Information);
    } else {
        // Removing an entry that does not exist does nothing and shows no message.
        if (!QFile::exists(path))
            return;
        QFile file(path);
        if (!file.remove())
            throw std::runtime_error(("Cannot remove " + path + ": " + file.errorString()).toStdString());
        prompts().showMessage(
            QStringLiteral("The Quillo button will no longer be available in Chromium after you restart it."),
            MessageKind::Information);
    }
}

} // namespace quillo::band
