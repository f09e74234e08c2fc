#include "BrowserButton.h"

#include "PlugIn.h"
#include "ProgramFolder.h"
#include "Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <stdexcept>

namespace quillo::band {

namespace {

// The manifest's description: how a manifest of ours is told from others.
const char* const kButtonText = "Quillo Web Automation";

} // namespace

QString BrowserButtonManifestPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/chromium/NativeMessagingHosts/org.quillo.qiloexpbr.json");
}

bool BrowserButtonPresent()
{
    QFile file(BrowserButtonManifestPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    return manifest.value(QStringLiteral("description")).toString().trimmed().toUpper() ==
           QString::fromLatin1(kButtonText).toUpper();
}

bool PlugInHostInstalled()
{
    return QFileInfo(ProgramDir() + QStringLiteral("qiloexpbr")).isExecutable();
}

void SetBrowserButton(bool add)
{
    const QString path = BrowserButtonManifestPath();
    if (add) {
        const QString icon = ProgramDir() + QStringLiteral("quillo.ico");
        QJsonObject manifest {
            {QStringLiteral("name"), QStringLiteral("org.quillo.qiloexpbr")},
            {QStringLiteral("description"), QString::fromLatin1(kButtonText)},
            {QStringLiteral("path"), ProgramDir() + QStringLiteral("qiloexpbr")},
            {QStringLiteral("type"), QStringLiteral("stdio")},
            {QStringLiteral("menu_status_bar"), QStringLiteral("Run Quillo")},
            {QStringLiteral("exec"), ProgramDir() + QStringLiteral("quillo")},
            {QStringLiteral("band_clsid"), QString::fromLatin1(kPluginBarId)},
            {QStringLiteral("icon"), QFile::exists(icon) ? icon : QStringLiteral(",4")},
            {QStringLiteral("allowed_origins"), QJsonArray()},
        };
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QJsonDocument(manifest).toJson()) < 0)
            throw std::runtime_error(("Cannot write " + path).toStdString());
        prompts().showMessage(
            QStringLiteral("You will need to restart Chromium in order to see the Quillo button."),
            MessageKind::Information);
    } else {
        if (QFile::exists(path) && !QFile::remove(path))
            throw std::runtime_error(("Cannot remove " + path).toStdString());
        prompts().showMessage(
            QStringLiteral("The Quillo button will no longer be available in Chromium after you restart it."),
            MessageKind::Information);
    }
}

} // namespace quillo::band
