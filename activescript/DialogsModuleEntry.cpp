// The module behind DialogsModule: a QApplication and prompts as real dialogs.

#include "QtPrompts.h"

#include <QApplication>

#include <memory>

namespace {

int argc = 1;
char* argv[2] = {nullptr, nullptr};
std::unique_ptr<QApplication> application;
std::unique_ptr<quillo::QtPrompts> dialogs;

} // namespace

extern "C" {

__attribute__((visibility("default"))) quillo::Prompts* quillo_dialogs_open(char* programName)
{
    if (application || QCoreApplication::instance())
        return nullptr;
    argv[0] = programName;
    application = std::make_unique<QApplication>(argc, argv);
    dialogs = std::make_unique<quillo::QtPrompts>();
    return dialogs.get();
}

__attribute__((visibility("default"))) void quillo_dialogs_close()
{
    dialogs.reset();
    application.reset();
}

} // extern "C"
