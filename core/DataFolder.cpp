#include "DataFolder.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillo {

QString DefaultDataDir()
{
    QString dir = qEnvironmentVariable("QUILLO_DATA_DIR");
    if (dir.isEmpty())
        return ProgramDir() + QStringLiteral("Data/");
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void PrepareDataFolder(const QString& dataDir)
{
    const QString shipped = ProgramDir() + QStringLiteral("Data/");
    if (QDir(dataDir) == QDir(shipped) || !QDir(shipped).exists())
        return;
    QDir().mkpath(dataDir);
    // What the program needs to open its stores and offer the shared template;
    // no user, link or other store is brought along.
    QStringList files = QDir(shipped).entryList({QStringLiteral("*.xtr")}, QDir::Files);
    files << QStringLiteral("param.nbi") << QStringLiteral("_Generic/Template.nbs");
    for (const QString& name : std::as_const(files)) {
        const QString to = dataDir + name;
        if (QFileInfo::exists(to) || !QFileInfo::exists(shipped + name))
            continue;
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (QFile::copy(shipped + name, to))
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
}

} // namespace quillo
