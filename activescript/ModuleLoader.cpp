#include "ModuleLoader.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace activescript {

namespace {

void* openModule(const QString& file, QString* error)
{
    // Lazy: binding all of Qt's symbols at once would cost milliseconds.
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        *error = QString::fromLocal8Bit(dlerror());
    return handle;
}

} // namespace

void* loadModule(const QString& fileName, QString* error)
{
    const QString programDir = quillo::ProgramDir();
    const QString beside = programDir + fileName;
    const QString installed =
        QDir::cleanPath(programDir + QStringLiteral(QUILLO_MODULES_FROM_PROGRAM) + QLatin1Char('/') + fileName);
    for (const QString& path : {beside, installed})
        if (QFileInfo::exists(path))
            return openModule(path, error);
    // A bare name: dlopen searches the RUNPATH of the object that calls it, and
    // this code is linked into the program.
    return openModule(fileName, error);
}

} // namespace activescript
