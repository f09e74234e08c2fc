#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace quillo {

std::string ModuleFileName()
{
    Dl_info info {};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&ModuleFileName), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) &&
        map && map->l_name && map->l_name[0] == '/')
        return map->l_name; // a shared library holding this code
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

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
