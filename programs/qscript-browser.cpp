// qscript-browser: the browser mode of qscript ("qscript --browser ..." starts it).
// Core dumps are off from the start: the process comes to hold parameter values.
#include "BrowserRunner.h"
#include "CommandLine.h"
#include "CoreDumps.h"
#include "RunReport.h"
#include "UnattendedRun.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    quillo::DisableCoreDumps();
    // No display needed, unless a platform was asked for.
    const bool headless = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    quillo::script::PrepareProcess(headless);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qscript"));

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (!args.isEmpty() && args.first() == QLatin1String("--browser"))
        args.removeFirst();
    qscript::BrowserOptions opts;
    QString error;
    if (!quillo::TakePasswordOption(args, error)) {
        std::fprintf(stderr, "qscript: %s\n", qPrintable(error));
        return quillo::run::UsageError;
    }
    if (!qscript::parseBrowserArgs(args, opts, error)) {
        std::fprintf(stderr, "qscript: %s\n%s\n", qPrintable(error), qscript::kBrowserUsage);
        return quillo::run::UsageError;
    }
    return qscript::runBrowser(opts);
}
