#include "DataFolder.h"

#include "ProgramFolder.h"
#include "RecordStore.h"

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
    PrepareDataFolder(dataDir, ProgramDir() + QStringLiteral("Data/"));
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

} // namespace quillo
