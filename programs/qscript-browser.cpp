// qscript-browser: the browser mode of qscript ("qscript --browser ..." starts it).
// Core dumps are off from the start: the process comes to hold parameter values.
#include "batch/BatchRun.h"
#include "batch/BatchWorker.h"
#include "core/Session.h"
#include "qscript/BrowserRunner.h"
#include "qscript/RecordRunner.h"
#include "core/CommandLine.h"
#include "platform/CoreDumps.h"
#include "runhost/RunReport.h"
#include "runhost/HeadlessRun.h"
#include "runhost/UnattendedRun.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    quillo::DisableCoreDumps();
    const bool record = argc > 1 && std::strcmp(argv[1], "--record") == 0;
    // No display needed, unless a platform was asked for; a recording shows its
    // window wherever there is a display.
    const bool headless =
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        (!record || (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")));
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The browser mode's command line is checked before anything starts.
    if (!record) {
        if (!args.isEmpty() && args.first() == QLatin1String("--browser"))
            args.removeFirst();
        const quillo::CommandLineRead read = quillo::ReadCommandLine(args, qscript::browserOptions());
        if (!read.error.isEmpty()) {
            std::fprintf(stderr, "qscript: %s\n%s\n", qPrintable(read.error), qscript::kBrowserUsage);
            return quillo::run::UsageError;
        }
        if (read.help || read.version) {
            std::printf("%s\n", read.help ? qscript::kBrowserUsage : "qscript (Quillo) " QUILLO_VERSION);
            return 0;
        }
        args = read.arguments;
    }
    quillo::script::PrepareProcess(headless);
    // Widgets only for the recording's window, or for a view that report
    // pictures are taken from.
    const std::unique_ptr<QGuiApplication> app =
        record || quillo::script::HeadlessRunShowsPages(args)
            ? std::unique_ptr<QGuiApplication>(std::make_unique<QApplication>(argc, argv))
            : std::make_unique<quillo::script::HeadlessApplication>(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("qscript"));

    if (record) {
        args.removeFirst();
        qscript::RecordOptions opts;
        QString error;
        if (!qscript::parseRecordArgs(args, opts, error)) {
            std::fprintf(stderr, "qscript: %s\n%s\n", qPrintable(error), qscript::kRecordUsage);
            return quillo::run::UsageError;
        }
        return qscript::runRecord(opts);
    }
    qscript::BrowserOptions opts;
    QString error;
    if (!quillo::TakePasswordOption(args, error)) {
        std::fprintf(stderr, "qscript: %s\n", qPrintable(error));
        return quillo::run::UsageError;
    }
    quillo::script::BatchOptions batch;
    int workerFd = -1;
    if (!quillo::script::TakeBatchOptions(args, batch, error) ||
        !quillo::script::TakeBatchWorkerOption(args, workerFd, error) ||
        !qscript::parseBrowserArgs(args, opts, error)) {
        std::fprintf(stderr, "qscript: %s\n%s\n", qPrintable(error), qscript::kBrowserUsage);
        return quillo::run::UsageError;
    }
    if (workerFd >= 0) {
        // A batch's worker: each row a run with its own command line.
        return quillo::script::RunBatchWorker(
            workerFd, opts.browserUrl,
            [&opts](const quillo::script::BatchWorkerRow& row, quillo::script::KeptBrowser& kept) {
                qscript::BrowserOptions rowOpts;
                QString why;
                if (!qscript::parseBrowserArgs(row.arguments, rowOpts, why)) {
                    std::printf("qscript: %s\n", qPrintable(why));
                    return quillo::run::UsageError;
                }
                rowOpts.timeoutSeconds = opts.timeoutSeconds;
                rowOpts.report = row.report;
                // What the command line sets starts as in a new process.
                quillo::CmdParams.fill(QString());
                quillo::CmdScript.clear();
                return quillo::run::Status(qscript::runBrowser(rowOpts, &kept));
            });
    }
    if (batch.csv.isEmpty())
        return qscript::runBrowser(opts);
    // A batch: every row a run of this program.
    quillo::script::BatchTable table;
    if (!quillo::script::LoadBatch(batch, table, error)) {
        std::fprintf(stderr, "qscript: %s\n", qPrintable(error));
        return quillo::run::UsageError;
    }
    using quillo::script::TakeArgument;
    quillo::script::BatchSettings settings;
    settings.program = QStringLiteral("qscript");
    settings.executable = QCoreApplication::applicationFilePath();
    settings.password = quillo::OptionPassword();
    for (const char* option : {"--report", "--timeout", "--browser-url"})
        TakeArgument(args, QString::fromLatin1(option), true);
    TakeArgument(args, QStringLiteral("--new-context"), false);
    if (const auto given = TakeArgument(args, QStringLiteral("/PASSWORD"), true, Qt::CaseInsensitive))
        settings.password = *given;
    settings.arguments = args;
    settings.scriptName = QFileInfo(opts.file).fileName();
    settings.timeoutSeconds = opts.timeoutSeconds;
    settings.reportPath = opts.report;
    settings.standAlone = opts.external;
    settings.browserUrl = opts.browserUrl;
    // Every row logs in as the same user: a login that fails refuses the
    // batch before any row runs, as it ends a single run.
    if (const int refused = qscript::checkLogin(opts))
        return refused;
    return quillo::script::RunBatch(settings, batch.jobs, table);
}
