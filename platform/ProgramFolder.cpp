#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace quillo {

QString ProgramDir()
{
    return QFileInfo(QString::fromStdString(ModuleFileName())).absolutePath() + QLatin1Char('/');
}

namespace {

// <prefix>/share/quillo/shipped/ seen from <prefix>/bin/, as the build's install folders say.
QString installedResources()
{
    return QDir::cleanPath(ProgramDir() + QStringLiteral(QUILLO_RESOURCES_FROM_PROGRAM)) + QLatin1Char('/');
}

} // namespace

bool IsInstalled()
{
    // A build folder keeps its Data template beside the programs.
    return !QFileInfo::exists(ProgramDir() + QStringLiteral("Data")) &&
           QFileInfo(installedResources() + QStringLiteral("Data")).isDir();
}

QString ResourceDir()
{
    return IsInstalled() ? installedResources() : ProgramDir();
}

} // namespace quillo
