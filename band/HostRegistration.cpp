#include "HostRegistration.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <unistd.h>

namespace quillo::band {

QString ExtensionOrigin()
{
    return QStringLiteral("chrome-extension://%1/").arg(QLatin1String(kExtensionId));
}

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

QStringList HostManifestDirs(bool systemWide)
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    QStringList dirs {config + QStringLiteral("/chromium/NativeMessagingHosts")};
    if (systemWide) {
        QString system = qEnvironmentVariable("QUILLO_CHROMIUM_SYSTEM_DIR");
        if (system.isEmpty())
            system = QStringLiteral("/etc/chromium");
        dirs << system + QStringLiteral("/native-messaging-hosts");
    }
    return dirs;
}

QByteArray HostManifest(const QString& hostPath)
{
    const QJsonObject manifest {
        {QStringLiteral("name"), QLatin1String(kHostName)},
        {QStringLiteral("description"), QStringLiteral("Quillo Web Automation")},
        {QStringLiteral("path"), hostPath},
        {QStringLiteral("type"), QStringLiteral("stdio")},
        {QStringLiteral("allowed_origins"), QJsonArray {ExtensionOrigin()}},
    };
    return QJsonDocument(manifest).toJson();
}

namespace {

QString manifestPath(const QString& dir)
{
    return dir + QLatin1Char('/') + QLatin1String(kHostName) + QStringLiteral(".json");
}

} // namespace

bool RegisterHost(const QString& hostPath, bool systemWide, QStringList* files, QString* error)
{
    const QByteArray text = HostManifest(hostPath);
    for (const QString& dir : HostManifestDirs(systemWide)) {
        const QString path = manifestPath(dir);
        QSaveFile file(path);
        if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size() ||
            !file.commit()) {
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
            return false;
        }
        files->append(path);
    }
    return true;
}

bool UnregisterHost(bool systemWide, QStringList* files, QString* error)
{
    for (const QString& dir : HostManifestDirs(systemWide)) {
        const QString path = manifestPath(dir);
        if (!QFile::exists(path))
            continue;
        QFile file(path);
        if (!file.remove()) {
            *error = QStringLiteral("Cannot remove %1: %2").arg(path, file.errorString());
            return false;
        }
        files->append(path);
    }
    return true;
}

} // namespace quillo::band
