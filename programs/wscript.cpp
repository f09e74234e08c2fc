// wscript: runs .vbs, .js and .jse files (see activescript/WScriptHost.h).

#include "WScriptHost.h"
#include "Prompts.h"
#include "QtPrompts.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(activescript::scriptHostUsage().toUtf8().constData(), stdout);
        return 0;
    }
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool interactive = display && activescript::wantsInteractive(args);
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<quillo::QtPrompts> dialogs;
    if (interactive) {
        app = std::make_unique<QApplication>(argc, argv);
        dialogs = std::make_unique<quillo::QtPrompts>();
        quillo::setPrompts(dialogs.get());
    } else
        app = std::make_unique<QCoreApplication>(argc, argv);
    const int status = activescript::runScriptHost(args, interactive);
    quillo::setPrompts(nullptr);
    return status;
}
