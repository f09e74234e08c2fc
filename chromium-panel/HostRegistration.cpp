#include "chromium-panel/HostRegistration.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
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

QStringList HostManifestDirs(bool systemWide, QString* error)
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.startsWith(QLatin1Char('/'))) {
        const QString home = qEnvironmentVariable("HOME");
        if (!home.startsWith(QLatin1Char('/'))) {
            *error = home.isEmpty() ? QStringLiteral("HOME is not set: the user's Chromium configuration has no place")
                                    : QStringLiteral("HOME is not an absolute path: %1").arg(home);
            return {};
        }
        config = home + QStringLiteral("/.config");
    }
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
    const QStringList dirs = HostManifestDirs(systemWide, error);
    if (dirs.isEmpty())
        return false;
    for (const QString& dir : dirs) {
        const QString path = manifestPath(dir);
        if (!QDir().mkpath(dir)) {
            *error = QStringLiteral("Cannot make the folder %1").arg(dir);
            return false;
        }
        try {
            replaceFileAtomically(path, text, 0644);
        } catch (const FileError& e) {
            *error = QString::fromUtf8(e.what());
            return false;
        }
        files->append(path);
    }
    return true;
}

bool UnregisterHost(bool systemWide, QStringList* files, QString* error)
{
    const QStringList dirs = HostManifestDirs(systemWide, error);
    if (dirs.isEmpty())
        return false;
    for (const QString& dir : dirs) {
        const QString path = manifestPath(dir);
        // The name itself: a link is removed, also one that leads nowhere.
        if (::unlink(QFile::encodeName(path).constData()) != 0) {
            if (errno == ENOENT)
                continue;
            *error = QStringLiteral("Cannot remove %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        files->append(path);
    }
    return true;
}

} // namespace quillo::band
