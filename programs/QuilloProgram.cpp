// The quillo program: start-up, login and the provisioning of users (QuilloProgram.h).
//
//   quillo [--headless] [--timeout S] [--report FILE] [--login NAME --password PW] [--script FILE]
//          [--exec-ie] [--autoclose] [--param1 V ... --param10 V] [--browser-url URL]
//
// The switches /LOGIN, /PASSWORD, /SCRIPT, /EXEC, /AUTOCLOSE and /PARAM1../PARAM10
// work as the long options do (CommandLine.h). --password-file FILE (mode 0600
// or 0400) or --password-stdin give the password without it standing in the
// process list. Core dumps are off from the start: the process comes to hold
// parameter values.
//
// Headless, the command-line script runs through the run host with no window,
// its output on standard output; the exit status tells how it ended
// (RunReport.h). Without a script a headless run only logs in.
//   quillo --add-user NAME --password PW [--admin] [--full-name TEXT] [--home-page URL]
//   quillo --list-scripts USER   the user's script files, for shell completion
//   quillo --headless ... --batch ROWS.csv [--jobs N] [--slice K/N]   a run for each row (BatchRun.h)
//   quillo --batch-worker FD ...   a batch's worker: rows one after another (BatchWorker.h)
//   quillo --merge-reports OUT IN...   batch reports merged into one
#include "programs/QuilloProgram.h"

#include "batch/BatchRun.h"
#include "batch/BatchWorker.h"
#include "core/CommandLine.h"
#include "platform/ConsoleOutput.h"
#include "platform/CoreDumps.h"
#include "platform/ModuleFile.h"
#include "core/DataFolder.h"
#include "browser/DevToolsBrowser.h"
#include "core/NewUser.h"
#include "browser/PageDriver.h"
#include "platform/Prompts.h"
#include "core/QuilloDM.h"
#include "runhost/RunRecord.h"
#include "runhost/RunReport.h"
#include "runhost/HeadlessRun.h"
#include "runhost/RunHost.h"
#include "browser/WebEngineDriver.h"
#include "core/Session.h"
#include "runhost/UnattendedRun.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace quillo;

namespace {

constexpr const char* kUsage =
    "Usage: quillo [OPTION]...\n"
    "  or:  quillo --headless --login NAME --password-file FILE --script FILE [OPTION]...\n"
    "  or:  quillo --add-user NAME --password-file FILE [--admin] [--full-name TEXT] [--home-page URL]\n"
    "Try 'quillo --help' for more.\n";

bool wantsHeadless(const QStringList& args)
{
    if (args.contains(QStringLiteral("--headless")) || args.contains(QStringLiteral("--add-user")) ||
        args.contains(QStringLiteral("--batch")) || args.contains(QStringLiteral("--batch-worker")))
        return true;
    // No display to show windows on, or one nobody sees.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return true;
    return platform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

struct AddUserRequest {
    QString name, password, fullName, homePage;
    bool admin = false;
};

// The --add-user form of the command line; nothing when it is not that form.
// Exits with a usage text when it is malformed.
std::optional<AddUserRequest> addUserRequest(const QStringList& args)
{
    if (!args.contains(QStringLiteral("--add-user")))
        return std::nullopt;
    AddUserRequest r;
    bool havePassword = false, haveName = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--admin")) {
            r.admin = true;
        } else if (a == QLatin1String("--headless")) {
        } else if (hasValue && a == QLatin1String("--add-user")) {
            r.name = args[++i];
            haveName = true;
        } else if (hasValue && a.compare(QLatin1String("/PASSWORD"), Qt::CaseInsensitive) == 0) {
            r.password = args[++i];
            havePassword = true;
        } else if (hasValue && a == QLatin1String("--full-name")) {
            r.fullName = args[++i];
        } else if (hasValue && a == QLatin1String("--home-page")) {
            r.homePage = args[++i];
        } else {
            std::fprintf(stderr, "quillo: --add-user does not go with \"%s\"\n%s", a.toLocal8Bit().constData(), kUsage);
            TerminateProgram(run::UsageError);
        }
    }
    if (!havePassword && OptionPassword()) {
        r.password = *OptionPassword();
        havePassword = true;
    }
    if (!haveName || !havePassword) {
        std::fprintf(stderr, "quillo: --add-user needs a name and a password\n%s", kUsage);
        TerminateProgram(run::UsageError);
    }
    return r;
}

int addUser(const AddUserRequest& r)
{
    if (const auto problem = ValidateNewUser(r.name, r.password, r.password)) {
        prompts().showMessage(problem->message);
        return 1;
    }
    if (!AddNewUser(GetDataModule(), r.name, r.password, r.fullName, r.homePage, r.admin))
        return 1;
    prompts().showMessage(
        QStringLiteral("User %1 added as %2.")
            .arg(r.name.toUpper(), r.admin ? QStringLiteral("administrator") : QStringLiteral("user")),
        MessageKind::Information);
    return 0;
}

std::optional<LoginCredentials> noLoginWindow()
{
    std::printf("Quillo Login: no login window in a headless run; give /LOGIN and /PASSWORD.\n");
    return std::nullopt;
}

// A run of the program; a batch worker's row gets its stand-alone browser from kept.
int runProgram(const QuilloWindows* windows, bool headless, int timeoutSeconds, const QString& reportPath,
               const QString& browserUrl, bool newContext, script::KeptBrowser* kept = nullptr)
{
    if (const auto request = addUserRequest(CommandLineArguments))
        return addUser(*request);

    SetLoginWindow(headless ? noLoginWindow : windows->loginWindow);
    GetDataModule();
    if (!dmQuillo->LoginUser()) {
        // A login window closed without OK ends quietly; a refused login, or
        // one that a headless run cannot ask for, is a failure.
        const int status = dmQuillo->LoginCancelled && !headless ? 0 : 1;
        FreeDataModule();
        if (headless && !reportPath.isEmpty() && !CmdScript.isEmpty())
            script::WriteUnstartedRunReport(reportPath, CmdScript, run::Status(status),
                                            QStringLiteral("quillo: the user could not log in"));
        return status;
    }
    if (headless && CmdScript.isEmpty()) {
        // Nothing to run: say who logged in and end.
        QString who = CurrentUser;
        if (!CurrentFullName.isEmpty())
            who += QStringLiteral(" (%1)").arg(CurrentFullName);
        prompts().showMessage(QStringLiteral("Logged in as %1.").arg(who), MessageKind::Information);
        return 0;
    }
    // A Chromium that runs already (here or on another machine) serves as the
    // stand-alone browser; it outlives the script host, which lets go of it.
    std::unique_ptr<browser::DevToolsBrowser> given;
    browser::DevToolsBrowser* standAlone = nullptr;
    if (kept && CmdExecInIE == 1) {
        QString error;
        standAlone = kept->forRow(&error);
        if (!standAlone) {
            prompts().showMessage(QStringLiteral("The stand-alone browser cannot be used: %1").arg(error),
                                  MessageKind::Error);
            return run::CannotRun;
        }
    } else if (!browserUrl.isEmpty()) {
        QString error;
        given = browser::DevToolsBrowser::connectToEndpoint(QUrl(browserUrl), &error);
        if (given && newContext && !given->useNewContext(&error))
            given.reset();
        if (!given) {
            prompts().showMessage(QStringLiteral("The browser at %1 cannot be used: %2").arg(browserUrl, error),
                                  MessageKind::Error);
            return run::CannotRun;
        }
        standAlone = given.get();
    }
    if (standAlone)
        script::ProcessRunHost().runner().addExternalBrowserInstance(standAlone);
    if (headless) {
        // No window: the run host runs the script on a page nobody sees, and a
        // view only shows it when the report takes its pictures.
        const int status = script::RunCommandLineScript(timeoutSeconds, reportPath,
                                                             windows ? windows->showPage : script::PageShower());
        script::EndProcessRunHost();
        return status;
    }
    return windows->mainWindow();
}

// A session of the program with these arguments: started, logged in, run.
int runSession(const QuilloWindows* windows, const QStringList& arguments, bool headless, int timeoutSeconds,
               const QString& reportPath, const QString& browserUrl, bool newContext,
               script::KeptBrowser* kept = nullptr)
{
    try {
        StartSession(0, arguments);
    } catch (const std::exception& e) {
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        if (headless && !reportPath.isEmpty())
            script::WriteUnstartedRunReport(reportPath, CmdScript, run::CannotRun,
                                            QStringLiteral("quillo: ") + QString::fromUtf8(e.what()));
        return run::CannotRun;
    }
    try {
        return runProgram(windows, headless, timeoutSeconds, reportPath, browserUrl, newContext, kept);
    } catch (const std::exception& e) {
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        return 1;
    }
}

// quillo --batch-worker FD: the rows a batch hands over, each a session of its
// own with its command line, as a process of its own would run it.
int runBatchWorker(const QuilloWindows* windows, int replyFd, int timeoutSeconds, const QString& browserUrl)
{
    return script::RunBatchWorker(
        replyFd, browserUrl, [&](const script::BatchWorkerRow& row, script::KeptBrowser& kept) {
            // What the command line sets starts as in a new process.
            CmdParams.fill(QString());
            CmdAutoClose = false;
            CmdExecInIE = 0;
            CmdScript.clear();
            return run::Status(
                runSession(windows, row.arguments, true, timeoutSeconds, row.report, {}, false, &kept));
        });
}

// The login of a batch's rows, made once: 0 when it holds, else the status
// and message a single run gives.
int checkBatchLogin(const script::BatchSettings& settings)
{
    QStringList arguments = settings.arguments;
    if (settings.password)
        arguments << QStringLiteral("/PASSWORD") << *settings.password;
    try {
        StartSession(0, arguments);
    } catch (const std::exception& e) {
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        return run::CannotRun;
    }
    SetLoginWindow(noLoginWindow);
    GetDataModule();
    const bool in = dmQuillo->LoginUser();
    FreeDataModule();
    return in ? 0 : 1;
}

// quillo --headless ... --batch ROWS.csv: every row a run of this program.
int runBatch(const script::BatchOptions& options, QStringList arguments, int timeoutSeconds, const QString& reportPath,
             const QString& browserUrl)
{
    const std::optional<QString> scriptFile =
        script::TakeArgument(arguments, QStringLiteral("/SCRIPT"), true, Qt::CaseInsensitive);
    if (!scriptFile || scriptFile->isEmpty()) {
        std::fprintf(stderr, "quillo: --batch needs the script (--script FILE)\n%s", kUsage);
        return run::UsageError;
    }
    script::BatchTable table;
    QString error;
    if (!script::LoadBatch(options, table, error)) {
        std::fprintf(stderr, "quillo: %s\n", error.toLocal8Bit().constData());
        return run::UsageError;
    }
    script::BatchSettings settings;
    settings.program = QStringLiteral("quillo");
    settings.executable = QCoreApplication::applicationFilePath();
    settings.password = OptionPassword();
    if (const auto given = script::TakeArgument(arguments, QStringLiteral("/PASSWORD"), true, Qt::CaseInsensitive))
        settings.password = *given;
    arguments.removeAll(QStringLiteral("--headless"));
    settings.arguments = QStringList {QStringLiteral("--headless"), QStringLiteral("/SCRIPT"), *scriptFile} + arguments;
    settings.scriptName = *scriptFile;
    settings.timeoutSeconds = timeoutSeconds;
    settings.reportPath = reportPath;
    settings.browserUrl = browserUrl;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments.at(i).compare(QLatin1String("/EXEC"), Qt::CaseInsensitive) == 0)
            settings.standAlone = arguments.at(i + 1).compare(QLatin1String("IE"), Qt::CaseInsensitive) == 0;
    // Every row logs in as the same user: a login that fails refuses the
    // batch before any row runs, as it ends a single run.
    if (const int refused = checkBatchLogin(settings))
        return refused;
    return script::RunBatch(settings, options.jobs, table);
}

// The script files of a user's tree, one a line: what shell completion offers
// after --script. No login: the names are the account's own files.
int listScripts(const QString& user)
{
    if (user.isEmpty() || user.contains(QLatin1Char('/')) || user.contains(QLatin1Char('\\')) || user.startsWith('.')) {
        std::fprintf(stderr, "quillo: --list-scripts needs a user name\n%s", kUsage);
        return run::UsageError;
    }
    for (const QString& name : UserScriptFiles(DefaultDataDir() + user.toUpper() + QLatin1Char('/')))
        std::printf("%s\n", name.toLocal8Bit().constData());
    return 0;
}

// The executable with the windows, beside this one, in this process's place.
int startWindowedProgram(char** argv)
{
    std::fprintf(stderr, "quillo: %s\n", ContinueAsProgramBeside("quillo-windows", argv).c_str());
    return run::CannotRun;
}

} // namespace

int quillo::QuilloMain(int argc, char** argv, const QuilloWindows* windows)
{
    QStringList rawArguments;
    for (int i = 1; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineRead read = ReadCommandLine(rawArguments, QuilloOptions());
    if (!read.error.isEmpty()) {
        std::fprintf(stderr, "quillo: %s\n%s", read.error.toLocal8Bit().constData(), kUsage);
        return run::UsageError;
    }
    if (read.help) {
        std::fputs(QuilloHelp().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (read.version) {
        std::printf("quillo (Quillo) %s\n", QUILLO_VERSION);
        return 0;
    }
    QStringList arguments = read.arguments;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--list-scripts")); at >= 0)
        return listScripts(arguments.at(at + 1));
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--merge-reports")); at >= 0) {
        arguments.remove(at);
        return script::MergeReportsCommand(QStringLiteral("quillo"), arguments);
    }

    const bool headless = wantsHeadless(arguments);
    // Widgets only for the windows, or for a view that report pictures are taken from.
    const bool showsWindows = !headless || script::HeadlessRunShowsPages(arguments);
    if (showsWindows && !windows)
        return startWindowedProgram(argv);
    DisableCoreDumps();
    script::PrepareProcess(headless);
    // Qt reads none of the arguments: they are ours, values included.
    int qtArgc = 1;
    const std::unique_ptr<QGuiApplication> app = showsWindows
                                                     ? windows->application(qtArgc, argv)
                                                     : std::make_unique<script::HeadlessApplication>(qtArgc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quillo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillo.Quillo")); // its icon on Wayland

    const int timeoutSeconds = script::TakeTimeoutOption(arguments);
    if (timeoutSeconds < 0) {
        std::fprintf(stderr, "quillo: --timeout needs a number of seconds greater than 0\n");
        return run::UsageError;
    }
    QString reportPath, reportError;
    if (!script::TakeReportOption(arguments, reportPath, reportError)) {
        std::fprintf(stderr, "quillo: %s\n", reportError.toLocal8Bit().constData());
        return run::UsageError;
    }
    QString browserUrl, browserUrlError;
    if (!script::TakeBrowserUrlOption(arguments, browserUrl, browserUrlError)) {
        std::fprintf(stderr, "quillo: %s\n", browserUrlError.toLocal8Bit().constData());
        return run::UsageError;
    }
    QString passwordError;
    if (!TakePasswordOption(arguments, passwordError)) {
        std::fprintf(stderr, "quillo: %s\n", passwordError.toLocal8Bit().constData());
        return run::UsageError;
    }
    const bool newContext = script::TakeArgument(arguments, QStringLiteral("--new-context"), false).has_value();
    if (newContext && browserUrl.isEmpty()) {
        std::fprintf(stderr, "quillo: --new-context goes with --browser-url\n");
        return run::UsageError;
    }
    script::BatchOptions batch;
    QString batchError;
    int workerFd = -1;
    if (!script::TakeBatchOptions(arguments, batch, batchError) ||
        !script::TakeBatchWorkerOption(arguments, workerFd, batchError)) {
        std::fprintf(stderr, "quillo: %s\n", batchError.toLocal8Bit().constData());
        return run::UsageError;
    }
    if (!batch.csv.isEmpty())
        return runBatch(batch, arguments, timeoutSeconds, reportPath, browserUrl);

    browser::PageDriver::setInteractive(!headless);
    if (!headless)
        windows->interactive(true);
    const int status = workerFd >= 0
                           ? runBatchWorker(windows, workerFd, timeoutSeconds, browserUrl)
                           : runSession(windows, arguments, headless, timeoutSeconds, reportPath, browserUrl, newContext);
    if (!headless)
        windows->interactive(false);
    return status;
}
