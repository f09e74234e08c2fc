// qscript-browser: the browser mode of qscript ("qscript --browser ..." starts it).
#include "BrowserRunner.h"

#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    // No display needed; Chromium's sandbox cannot run as root (and only then is it off).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Standard error keeps what matters: no browser set-up dump.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\nqt.qpa.*=false"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qscript"));

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (!args.isEmpty() && args.first() == QLatin1String("--browser"))
        args.removeFirst();
    qscript::BrowserOptions opts;
    QString error;
    if (!qscript::parseBrowserArgs(args, opts, error)) {
        std::fprintf(stderr, "qscript: %s\n%s\n", qPrintable(error), qscript::kBrowserUsage);
        return qscript::kCannotRun;
    }
    return qscript::runBrowser(opts);
}
