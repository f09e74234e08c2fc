#include "DialogsModule.h"

#include "ModuleLoader.h"

#include <dlfcn.h>

namespace activescript {

namespace {

using OpenFn = quillo::Prompts* (*)(char*);
using CloseFn = void (*)();

} // namespace

DialogsModule::~DialogsModule()
{
    if (close_)
        close_();
}

quillo::Prompts* DialogsModule::open(char* programName, QString* error)
{
    void* module = loadModule(QStringLiteral(QUILLO_DIALOGS_MODULE), error);
    if (!module)
        return nullptr;
    // The module stays loaded: Qt keeps using it until the process ends.
    const auto open = reinterpret_cast<OpenFn>(dlsym(module, "quillo_dialogs_open"));
    const auto close = reinterpret_cast<CloseFn>(dlsym(module, "quillo_dialogs_close"));
    if (!open || !close) {
        *error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    quillo::Prompts* prompts = open(programName);
    if (!prompts) {
        *error = QStringLiteral("the dialogs cannot start (no display?)");
        return nullptr;
    }
    close_ = close;
    return prompts;
}

} // namespace activescript
