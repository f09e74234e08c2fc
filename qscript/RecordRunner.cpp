// qscript --record (RecordRunner.h): the recording engine over the embedded view
// or a stand-alone Chromium, with the script written at the end.

#include "qscript/RecordRunner.h"

#include "qscript/BrowserRunner.h"

#include "platform/AtomicFile.h"
#include "functions/BrowserConfig.h"
#include "core/CommandLine.h"
#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsDriver.h"
#include "params/ParamsDataModuleUnit.h"
#include "core/QuilloDM.h"
#include "recording/RecordingEngine.h"
#include "runhost/RunReport.h"
#include "core/Session.h"
#include "functions/StandaloneBrowsers.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace qscript {

using namespace quillo;

// The option table is built once: its own three options plus those library options whose names
// start with login or password.
bool parseRecordArgs(const QStringList& given, RecordOptions& opts, QString& error)
{
    static const QList<CommandOption> options = [] {
        QList<CommandOption> o = {{"external", "", ""}, {"browser-url", "URL", ""}, {"out", "FILE", ""}};
        for (const CommandOption& q : QuilloOptions())
            if (q.name.startsWith(QLatin1String("login")) || q.name.startsWith(QLatin1String("password")))
                o.append(q);
        return o;
    }();
    const CommandLineRead read = ReadCommandLine(given, options);
    if (!read.error.isEmpty()) {
        error = read.error;
        return false;
    }
    QStringList args = read.arguments;
    if (!TakePasswordOption(args, error))
        return false;
    // The /LOGIN and /PASSWORD switches match in any letter case. The next argument is always
    // taken as the value, even when it is empty or starts with "--".
    static const QRegularExpression loginSwitch(QStringLiteral("^/(LOGIN|PASSWORD)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (loginSwitch.match(a).hasMatch()) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("the switch %1 needs a value").arg(a);
                return false;
            }
            opts.switches << a << args.at(++i);
        } else if (a == QLatin1String("--external")) {
            opts.external = true;
        } else if (a == QLatin1String("--browser-url") || a == QLatin1String("--out")) {
            // The next argument becomes the value even when it looks like an option, so "--out
            // --external" writes the script to a file named "--external".
            if (i + 1 >= args.size() || args.at(i + 1).isEmpty()) {
                error = a + QStringLiteral(" needs a value");
                return false;
            }
            (a == QLatin1String("--out") ? opts.out : opts.browserUrl) = args.at(++i);
        } else if (a.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option ") + a;
            return false;
        } else if (opts.start.isEmpty()) {
            opts.start = a;
        } else {
            error = QStringLiteral("more than one start address");
            return false;
        }
    }
    if (opts.start.isEmpty()) {
        error = QStringLiteral("no start address given");
        return false;
    }
    // The endpoint needs a known scheme and a host. For example, "localhost:9222" fails because it
    // parses with "localhost" as its scheme and an empty host. A valid endpoint turns on external.
    if (!opts.browserUrl.isEmpty()) {
        const QUrl url(opts.browserUrl);
        static const QStringList schemes = {"http", "https", "ws", "wss"};
        if (!url.isValid() || !schemes.contains(url.scheme()) || url.host().isEmpty()) {
            error = QStringLiteral("--browser-url needs http://host:port or ws://host:port/devtools/browser/...");
            return false;
        }
        opts.external = true;
    }
    return true;
}

namespace {

// The two ends of a pipe created in runRecord: the signal handler writes to [1], and the event
// loop watches [0].
int g_stopPipe[2] = {-1, -1};

// Does nothing but write one byte, and restores errno so the code it interrupted sees its own
// errno. The pipe is non-blocking, so a full pipe drops the byte instead of blocking the handler.
void onStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool writeScript(const QStringList& lines, const QString& out)
{
    // The lines are joined by newlines and a final newline is added: "a" and "b" give "a\nb\n",
    // and an empty list gives "\n".
    const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (out.isEmpty()) {
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        // Writing to standard output succeeds only if the flush succeeds.
        return std::fflush(stdout) == 0;
    }
    try {
        replaceFileAtomically(out, text, 0666); // a link at that name is replaced, not written through
    } catch (const FileError& e) {
        std::fprintf(stderr, "qscript: %s\n", e.what());
        return false;
    }
    return true;
}

} // namespace

namespace {

// Logs in from /LOGIN and /PASSWORD; no switch, no user (and no parameters).
bool logIn(const QStringList& switches)
{
    // Without switches no session is started and no login is tried.
    if (switches.isEmpty())
        return true;
    try {
        // StartSession reports problems with its switches as exceptions, which are printed here
        // and refuse the login.
        StartSession(0, switches);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qscript: %s\n", e.what());
        return false;
    }
    bool cancelled = false;
    // cancelled is set when /LOGIN came without a password; any other refusal returns false
    // without this message.
    if (LogInFromCommandLine(cancelled))
        return true;
    if (cancelled)
        std::fprintf(stderr, "qscript: --login needs a password\n");
    return false;
}

} // namespace

int runRecord(const RecordOptions& opts)
{
    // The login is checked before any browser is opened, so a refused login never starts a
    // recording.
    if (!logIn(opts.switches))
        return run::CompileError; // a refused login, as qscript --browser says it
    script::StringScriptLines lines;
    script::RecordingEngine engine(lines);
    // The engine calls this for a typed password. With no logged-in user, or when storing the
    // hidden parameter fails, it returns an empty name; otherwise it returns the parameter's name.
    engine.keepPassword = [](const QString& parameter, const QString& value) -> QString {
        if (CurrentUser.isEmpty())
            return {};
        try {
            AddParameter(parameter, value, true, true);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qscript: the parameter %s cannot be stored: %s\n",
                         qPrintable(script::CommentText(parameter)), e.what());
            return {};
        }
        return parameter;
    };
    QObject::connect(&engine, &script::RecordingEngine::passwordKept, [](const QString& parameter) {
        std::fprintf(stderr, "qscript: the typed password is kept in the hidden parameter %s\n",
                     qPrintable(script::CommentText(parameter)));
    });
    QObject::connect(&engine, &script::RecordingEngine::passwordInClear, [](const QString& field) {
        std::fprintf(stderr,
                     "qscript: warning: the password typed into %s stands in the script as typed; record with "
                     "--login to keep it in a hidden parameter\n",
                     qPrintable(script::CommentText(field)));
    });

    // These owners keep the browser objects alive through the event loop. They are destroyed in
    // reverse order, so the view is destroyed before the driver it was built on.
    std::unique_ptr<browser::WebEngineDriver> embedded;
    std::unique_ptr<BrowserView> embeddedView;
    std::unique_ptr<browser::DevToolsBrowser> standalone;
    std::unique_ptr<QTemporaryDir> profile;
    browser::PageDriver* page = nullptr;
    QString error;
    if (!opts.external) {
        embedded = std::make_unique<browser::WebEngineDriver>();
        embeddedView = std::make_unique<BrowserView>(*embedded);
        embeddedView->resize(1024, 768);
        embeddedView->show();
        page = embedded.get();
    } else {
        if (!opts.browserUrl.isEmpty()) {
            standalone = browser::DevToolsBrowser::connectToEndpoint(QUrl(opts.browserUrl), &error);
        } else {
            // The profile is a fresh directory with a unique suffix under the run profiles
            // directory. QTemporaryDir removes it when profile is destroyed.
            profile = std::make_unique<QTemporaryDir>(script::RunProfilesDir() + QStringLiteral("/record-XXXXXX"));
            browser::ChromiumConfig config = script::UnattendedChromiumConfig(profile->path());
            config.headless = !hasDisplay(); // someone records: a window they can see
            standalone = browser::DevToolsBrowser::launch(config, &error);
        }
        // Each step runs only if the one before it succeeded; error keeps the message of the step
        // that failed, and a null page ends the run with CannotRun.
        const QString target =
            standalone ? standalone->openPage(QUrl(QStringLiteral("about:blank")), &error) : QString();
        page = target.isEmpty() ? nullptr : standalone->attach(target, &error);
        if (!page) {
            std::fprintf(stderr, "qscript: the stand-alone browser could not be used: %s\n", qPrintable(error));
            return run::CannotRun;
        }
    }

    // Several sources can call stop (a signal, standard input, the page quitting, the browser
    // disconnecting); stopped makes sure the event loop is asked to exit only once.
    bool stopped = false;
    const auto stop = [&] {
        if (stopped)
            return;
        stopped = true;
        QCoreApplication::exit(0);
    };
    engine.setBrowser(page);
    QObject::connect(page, &browser::PageDriver::documentComplete, &engine, [&engine](const QUrl& url, bool top) {
        if (engine.Recording && engine.RecordPageLoad(url, top) && top)
            std::fprintf(stderr, "qscript: recorded page %s\n", qPrintable(url.toString(QUrl::FullyEncoded)));
    });
    // Queued, so stop runs from the event loop after the emitting driver code has returned.
    QObject::connect(page, &browser::PageDriver::quit, &engine, stop, Qt::QueuedConnection);
    if (standalone)
        QObject::connect(standalone.get(), &browser::DevToolsBrowser::disconnected, &engine, stop,
                         Qt::QueuedConnection);

    // SIGINT and SIGTERM, through a pipe the event loop watches.
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("qscript: pipe");
        return run::CannotRun;
    }
    // The byte in the pipe is never read, so the notifier may fire again; stopped makes those
    // extra calls do nothing.
    QSocketNotifier signalled(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, &engine, stop);
    // The handlers are installed only after the pipe exists, so the handler always has a valid
    // write end to use.
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A line on standard input; its end alone stops nothing.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Reads at most 256 bytes at a time. End of input or a read error turns the notifier off and
    // lets the recording go on. A newline anywhere in the chunk stops it, but text without a
    // newline does not.
    QObject::connect(&input, &QSocketNotifier::activated, &engine, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            input.setEnabled(false);
        else if (std::memchr(buffer, '\n', size_t(n)))
            stop();
    });

    // Recording starts before the start address is passed to the engine and loaded, so the address
    // and its first page are recorded.
    engine.BeginRecording();
    engine.AddressTyped(opts.start);
    page->navigate(QUrl::fromUserInput(opts.start));
    std::fprintf(stderr, "qscript: recording; stop with Ctrl+C, a line on standard input or by closing the browser\n");
    // Closing the embedded view's window ends the event loop as well.
    QCoreApplication::exec();

    // After the loop the recording is ended, and the default signal actions come back so that a
    // later Ctrl+C ends the process while the script is being written.
    engine.StopRecording();
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    const bool written = writeScript(lines.lines(), opts.out);
    if (standalone)
        standalone->close(); // ends only a browser it started
    // A script that could not be written gives CannotRun even though the recording itself
    // finished.
    return written ? run::Ended : run::CannotRun;
}

} // namespace qscript
