#include "core/DataFolder.h"

#include "platform/ProgramFolder.h"
#include "platform/RecordStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace quillo {

QString DefaultDataDir()
{
    return ChooseDataDir({qEnvironmentVariable("QUILLO_DATA_DIR"), IsInstalled(), ProgramDir(), SystemSettingsFile(),
                          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)});
}

QString ChooseDataDir(const DataDirSources& sources)
{
    QString dir = sources.environment;
    if (dir.isEmpty() && !sources.installed)
        return sources.programDir + QStringLiteral("Data/");
    if (dir.isEmpty() && !sources.settingsFile.isEmpty()) {
        // A relative name is taken from the settings file's folder.
        const QString shared = QSettings(sources.settingsFile, QSettings::IniFormat)
                                   .value(QStringLiteral("Data/Folder"))
                                   .toString()
                                   .trimmed();
        if (!shared.isEmpty())
            dir = QFileInfo(sources.settingsFile).dir().absoluteFilePath(shared);
    }
    if (dir.isEmpty())
        dir = sources.dataHome + QStringLiteral("/quillo/Data");
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString SystemSettingsFile()
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString file = dir + QStringLiteral("/quillo/quillo.conf");
        if (QFileInfo(file).isFile())
            return file;
    }
    return {};
}

QString ShippedDataDir()
{
    return ResourceDir() + QStringLiteral("Data/");
}

void PrepareDataFolder(const QString& dataDir)
{
    PrepareDataFolder(dataDir, ShippedDataDir());
}

void PrepareDataFolder(const QString& dataDir, const QString& shippedDir)
{
    const QString shipped = shippedDir.endsWith(QLatin1Char('/')) ? shippedDir : shippedDir + QLatin1Char('/');
    if (QDir(dataDir) == QDir(shipped) || !QDir(shipped).exists())
        return;
    const bool isNew = QDir(dataDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QDir().mkpath(dataDir);
    // What the program needs to open its stores and offer the shared template;
    // no store is copied: the shipped ones may hold records.
    QStringList files = QDir(shipped).entryList({QStringLiteral("*.xtr")}, QDir::Files);
    files << QStringLiteral("_Generic/Template.nbs");
    for (const QString& name : std::as_const(files)) {
        const QString to = dataDir + name;
        if (QFileInfo::exists(to) || !QFileInfo::exists(shipped + name))
            continue;
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (QFile::copy(shipped + name, to))
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!isNew || QFileInfo::exists(dataDir + QStringLiteral("param.nbi")))
        return;
    try {
        RecordStore params;
        params.setFiles(dataDir + QStringLiteral("param.nbi"), dataDir + QStringLiteral("paramDp.xtr"),
                        dataDir + QStringLiteral("paramXl.xtr"));
        params.open();
        params.transact([](QList<RecordStore::Record>&) { return true; }); // written without records
    } catch (const StoreError&) {
        // Left missing: opening the parameter store reports it.
    }
}

void SeedUserFolder(const QString& dataDir, const QString& key)
{
    SeedUserFolder(dataDir, key, ShippedDataDir());
}

void SeedUserFolder(const QString& dataDir, const QString& key, const QString& shippedDir)
{
    const QString from = QDir(shippedDir).filePath(key);
    const QString to = QDir(dataDir).filePath(key);
    if (key.isEmpty() || QDir(dataDir) == QDir(shippedDir) || !QFileInfo(from).isDir())
        return;
    for (const QString& name : UserScriptFiles(from)) {
        const QString target = to + QLatin1Char('/') + name;
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (QFile::copy(from + QLatin1Char('/') + name, target))
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

QStringList UserScriptFiles(const QString& userDir)
{
    const QDir root(userDir);
    QStringList names;
    QDirIterator it(userDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << root.relativeFilePath(it.next());
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace quillo
