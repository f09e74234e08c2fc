// wscript: runs .vbs, .js and .jse files (see activescript/WScriptHost.h).

#include "DialogsModule.h"
#include "WScriptHost.h"
#include "Prompts.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QStringList rawArgs;
    for (int i = 1; i < argc; ++i)
        rawArgs << QString::fromLocal8Bit(argv[i]);
    // Options come before the file; what follows it is the script's.
    const quillo::CommandLineRead read = quillo::ReadCommandLine(rawArgs, activescript::scriptHostOptions(), true);
    if (!read.error.isEmpty()) {
        std::fprintf(stderr, "wscript: %s\n%s", read.error.toUtf8().constData(),
                     activescript::scriptHostUsage()
                         .section(QLatin1Char('\n'), 0, 0, QString::SectionIncludeTrailingSep)
                         .toUtf8()
                         .constData());
        return 2;
    }
    if (read.help) {
        std::fputs(activescript::scriptHostUsage().toUtf8().constData(), stdout);
        return 0;
    }
    if (read.version) {
        std::printf("wscript (Quillo) %s\n", QUILLO_VERSION);
        return 0;
    }
    const QStringList& args = read.arguments;
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    bool interactive = display && activescript::wantsInteractive(args);
    // Qt reads none of the arguments: they are the script's.
    int qtArgc = 1;
    activescript::DialogsModule dialogs;
    std::unique_ptr<QCoreApplication> app;
    if (interactive) {
        QString error;
        if (quillo::Prompts* prompts = dialogs.open(argv[0], &error))
            quillo::setPrompts(prompts);
        else {
            std::fprintf(stderr, "wscript: no dialogs, running in batch use: %s\n", error.toUtf8().constData());
            interactive = false;
        }
    }
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(qtArgc, argv);
    const int status = activescript::runScriptHost(args, interactive);
    quillo::setPrompts(nullptr);
    return status;
}
