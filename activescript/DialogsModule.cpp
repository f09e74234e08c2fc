#include "DialogsModule.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace activescript {

namespace {

using OpenFn = quillo::Prompts* (*)(char*);
using CloseFn = void (*)();

// Beside the program in a build folder, in <libdir>/quillo/ once installed.
QString modulePath()
{
    const QString name = QStringLiteral(QUILLO_DIALOGS_MODULE);
    const QString beside = quillo::ProgramDir() + name;
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(quillo::ProgramDir() + QStringLiteral(QUILLO_MODULES_FROM_PROGRAM) + QLatin1Char('/') +
                           name);
}

} // namespace

DialogsModule::~DialogsModule()
{
    if (close_)
        close_();
}

quillo::Prompts* DialogsModule::open(char* programName, QString* error)
{
    QLibrary library(modulePath());
    const auto open = reinterpret_cast<OpenFn>(library.resolve("quillo_dialogs_open"));
    const auto close = reinterpret_cast<CloseFn>(library.resolve("quillo_dialogs_close"));
    if (!open || !close) {
        // QLibrary's message names the file and what the loader said.
        *error = library.errorString();
        return nullptr;
    }
    quillo::Prompts* prompts = open(programName);
    if (!prompts) {
        *error = QStringLiteral("the dialogs cannot start (no display?)");
        return nullptr;
    }
    // The library stays loaded: Qt keeps using it until the process ends.
    close_ = close;
    return prompts;
}

} // namespace activescript
