// qscript --browser (BrowserRunner.h): a script run against a browser with
// the full function library.

#include "qscript/BrowserRunner.h"

#include "core/CommandLine.h"
#include "platform/ConsoleOutput.h"
#include "core/DataFolder.h"

#include "platform/Prompts.h"
#include "core/QuilloDM.h"
#include "batch/BatchWorker.h"
#include "runhost/HeadlessRun.h"
#include "runhost/RunHost.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "runhost/UnattendedRun.h"
#include "browser/DevToolsBrowser.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"

#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace qscript {

using namespace quillo;
using namespace quillo::script;

// Built once, on the first call. It combines the browser mode's own options with just those
// QuilloOptions entries named login, password, password-file, password-stdin or paramN. The
// pattern's "param\d+" takes any number of digits.
const QList<quillo::CommandOption>& browserOptions()
{
    static const QList<quillo::CommandOption> options = [] {
        QList<quillo::CommandOption> o = {{"external", "", ""},   {"browser-url", "URL", ""}, {"timeout", "S", ""},
                                          {"report", "FILE", ""}, {"new-context", "", ""},    {"batch", "ROWS.csv", ""},
                                          {"jobs", "N", ""},      {"slice", "K/N", ""},
                                          {"batch-worker", "FD", ""}, {"batch-pictures", "", ""}};
        static const QRegularExpression shared(
            QStringLiteral("^(login|password|password-file|password-stdin|param\\d+)$"));
        for (const quillo::CommandOption& q : quillo::QuilloOptions())
            if (shared.match(q.name).hasMatch())
                o.append(q);
        return o;
    }();
    return options;
}

bool parseBrowserArgs(const QStringList& args, BrowserOptions& opts, QString& error)
{
    // ([1-9]|10) admits /PARAM1 to /PARAM10 only. /PARAM11 before the file becomes the file name;
    // after the file it fails below as an unknown switch.
    static const QRegularExpression known(QStringLiteral("^/(LOGIN|PASSWORD|PARAM([1-9]|10))$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList before; // switches given before the file, each with its value
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Options after the file are not options any more. In "run.pas --timeout 5", the words
        // "--timeout 5" become switches and are refused as "unknown switch --timeout".
        if (!opts.file.isEmpty()) {
            opts.switches.append(a); // everything after the file is the program's command line
        } else if (known.match(a).hasMatch()) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("the switch %1 needs a value").arg(a);
                return false;
            }
            // The value is taken as given, even if it is empty or starts with a dash.
            before << a << args.at(++i);
        } else if (a == QLatin1String("--external")) {
            opts.external = true;
        } else if (a == QLatin1String("--new-context")) {
            opts.newContext = true;
        } else if (a == QLatin1String("--browser-url")) {
            if (i + 1 >= args.size() || args.at(i + 1).isEmpty()) {
                error = QStringLiteral("--browser-url needs http://host:port or ws://host:port/devtools/browser/...");
                return false;
            }
            opts.browserUrl = args.at(++i);
            // A given endpoint always means an external browser.
            opts.external = true;
        } else if (a == QLatin1String("--timeout")) {
            bool ok = false;
            // A missing value, a non-number and 0 all give this same error.
            const int seconds = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
            if (!ok || seconds <= 0) {
                error = QStringLiteral("--timeout needs a number of seconds greater than 0");
                return false;
            }
            opts.timeoutSeconds = seconds;
            ++i;
        } else if (a == QLatin1String("--report")) {
            // TakeReportOption gets the option and its value as a pair; a missing value is passed
            // as an empty string for it to judge.
            QStringList pair {a, i + 1 < args.size() ? args.at(i + 1) : QString()};
            if (!TakeReportOption(pair, opts.report, error))
                return false;
            ++i;
        } else if (a.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option ") + a;
            return false;
        } else {
            opts.file = a;
        }
    }
    if (opts.file.isEmpty()) {
        error = QStringLiteral("no script file given");
        return false;
    }
    // Switches given before the file go first, so each pair stays together.
    opts.switches = before + opts.switches;
    if (opts.newContext && opts.browserUrl.isEmpty()) {
        error = QStringLiteral("--new-context goes with --browser-url");
        return false;
    }
    // The check steps two at a time: each even position must be a known switch and the next word
    // is its value, so an odd count ends on a switch with no value.
    for (qsizetype i = 0; i < opts.switches.size(); i += 2) {
        if (!known.match(opts.switches.at(i)).hasMatch()) {
            error = QStringLiteral("unknown switch ") + opts.switches.at(i);
            return false;
        }
        if (i + 1 >= opts.switches.size()) {
            error = QStringLiteral("the switch %1 needs a value").arg(opts.switches.at(i));
            return false;
        }
    }
    return true;
}

// ParseCommandLine sets CurrentUser; when there is none, there is nothing to log in and this
// succeeds. The login window is replaced by one that never returns credentials, so no form
// appears, and LoginCancelled tells a cancelled login apart from a refused one.
bool LogInFromCommandLine(bool& cancelled)
{
    cancelled = false;
    ParseCommandLine();
    if (CurrentUser.isEmpty())
        return true;
    SetLoginWindow([]() -> std::optional<LoginCredentials> { return std::nullopt; });
    GetDataModule();
    if (dmQuillo->LoginUser())
        return true;
    cancelled = dmQuillo->LoginCancelled;
    return false;
}

namespace {

bool logIn()
{
    bool cancelled = false;
    if (LogInFromCommandLine(cancelled))
        return true;
    // Since the window above never supplies a password, a cancelled login is reported as a missing
    // /PASSWORD.
    if (cancelled)
        PrintLine(QStringLiteral("qscript: /LOGIN needs /PASSWORD"));
    return false;
}

// The steps run in order: start the session, log in, set up the page and the run, attach any
// external browser, then run the file and enter the loop. Each failure before exec returns its
// status, and writes a report of the unstarted run when one was asked for.
int runOnHost(const BrowserOptions& opts, KeptBrowser* kept)
{
    try {
        StartSession(0, opts.switches);
    } catch (const std::exception& e) {
        const QString line = QStringLiteral("qscript: ") + QString::fromUtf8(e.what());
        PrintLine(line);
        if (!opts.report.isEmpty())
            WriteUnstartedRunReport(opts.report, QFileInfo(opts.file).fileName(), run::CannotRun, line);
        return run::CannotRun;
    }
    if (!logIn()) {
        if (!opts.report.isEmpty())
            WriteUnstartedRunReport(opts.report, QFileInfo(opts.file).fileName(), run::CompileError,
                                    QStringLiteral("qscript: the user could not log in"));
        // A refused login shares CompileError with compile errors (1 in the help).
        return run::CompileError;
    }

    RunHost& runHost = ProcessRunHost();
    ScriptRunner& host = runHost.runner();
    // A stand-alone run makes the embedded page only if the script asks for it.
    // A view shows the page only when the report takes its pictures.
    RunPage runPage(host, quillo::ShowPageForPictures);
    UnattendedRun run(runHost, QStringLiteral("qscript"), opts.timeoutSeconds);
    if (!opts.report.isEmpty())
        run.setReport(opts.report, QFileInfo(opts.file).fileName());
    // A script that reaches its end decides the run as Ended.
    QObject::connect(&host, &ScriptRunner::scriptEnded, &run, [&run] { run.decide(run::Ended); });
    // Page loads reach the run host queued, after the driver's own handling of the signal has
    // returned.
    runPage.whenMade([&run, &runHost](quillo::browser::WebEngineDriver& page) {
        QObject::connect(
            &page, &quillo::browser::PageDriver::documentComplete, &run,
            [&runHost](const QUrl& url, bool top) { runHost.pageLoaded(url.toString(), top); },
            Qt::QueuedConnection);
    });
    // An embedded run makes its page up front; a stand-alone run makes one only if the script
    // asks.
    if (!opts.external)
        runPage.page();

    std::unique_ptr<browser::DevToolsBrowser> given;
    // In a batch worker, the kept browser is reused from row to row and is not owned here, so
    // given stays empty.
    if (kept && opts.external) {
        QString error;
        browser::DevToolsBrowser* standAlone = kept->forRow(&error);
        if (!standAlone) {
            run.say(error);
            return run.finish(run::CannotRun);
        }
        host.addExternalBrowserInstance(standAlone);
    } else if (!opts.browserUrl.isEmpty()) {
        QString error;
        given = browser::DevToolsBrowser::connectToEndpoint(QUrl(opts.browserUrl), &error);
        // If a new context cannot be made, the connection is dropped and useNewContext's error is
        // reported.
        if (given && opts.newContext && !given->useNewContext(&error))
            given.reset();
        if (!given) {
            run.say(error);
            return run.finish(run::CannotRun);
        }
        // given keeps the connection alive until runOnHost returns, which is after run.exec.
        host.addExternalBrowserInstance(given.get());
    }
    // Failures decide the outcome through the run host; a script that ended
    // in its main block is decided already.
    runHost.runFile(opts.file, opts.external ? RunBrowser::StandAlone : RunBrowser::Embedded);
    return run.exec();
}

} // namespace

// Used before a batch starts: it starts a session and logs in once, then frees the data module
// again. It returns 0, CompileError for a refused login, or CannotRun when the session fails.
int checkLogin(const BrowserOptions& opts)
{
    try {
        StartSession(0, opts.switches);
    } catch (const std::exception& e) {
        PrintLine(QStringLiteral("qscript: ") + QString::fromUtf8(e.what()));
        return run::CannotRun;
    }
    const bool in = logIn();
    FreeDataModule();
    return in ? 0 : run::CompileError;
}

int runBrowser(const BrowserOptions& opts, KeptBrowser* kept)
{
    browser::PageDriver::setInteractive(false); // nobody answers print dialogs here
    const int status = runOnHost(opts, kept);
    // The run host goes with the run, while the application still exists.
    EndProcessRunHost();
    return status;
}

} // namespace qscript
