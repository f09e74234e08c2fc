// qscript --browser (BrowserRunner.h): a script run against a browser with
// the full function library.

#include "BrowserRunner.h"
#include "ConsoleOutput.h"

#include "ConsoleRun.h"
#include "Global.h"
#include "Prompts.h"
#include "QuilloDM.h"
#include "RunWatchdog.h"
#include "Script.h"
#include "Session.h"
#include "webenginedriver.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#include <optional>

namespace qscript {

using namespace quillo;
using namespace quillo::script;

bool parseBrowserArgs(const QStringList& args, BrowserOptions& opts, QString& error)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (!opts.file.isEmpty()) {
            opts.switches.append(a); // everything after the file is the program's command line
        } else if (a == QLatin1String("--external")) {
            opts.external = true;
        } else if (a == QLatin1String("--timeout")) {
            bool ok = false;
            const int seconds = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
            if (!ok || seconds <= 0) {
                error = QStringLiteral("--timeout needs a number of seconds greater than 0");
                return false;
            }
            opts.timeoutSeconds = seconds;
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
    for (qsizetype i = 0; i < opts.switches.size(); i += 2) {
        static const QRegularExpression known(QStringLiteral("^/(LOGIN|PASSWORD|PARAM([1-9]|10))$"),
                                              QRegularExpression::CaseInsensitiveOption);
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

namespace {

// Logs in from /LOGIN and /PASSWORD as the main program does; no switch, no user.
bool logIn()
{
    ParseCommandLine();
    if (CurrentUser.isEmpty())
        return true;
    SetLoginWindow([]() -> std::optional<LoginCredentials> { return std::nullopt; });
    GetDataModule();
    if (!dmQuillo->LoginUser()) {
        if (dmQuillo->LoginCancelled)
            PrintLine(QStringLiteral("qscript: /LOGIN needs /PASSWORD"));
        return false;
    }
    UserDir = DataDir + CurrentUser + QLatin1Char('/');
    return true;
}

// The run's outcome: the first one decided, except that an error wins over an end.
class Outcome {
public:
    void set(int status)
    {
        if (m_status && !(status == kRuntimeError && *m_status == kScriptEnded))
            return;
        m_status = status;
        QCoreApplication::exit(status);
    }
    std::optional<int> status() const { return m_status; }

private:
    std::optional<int> m_status;
};

} // namespace

int runBrowser(const BrowserOptions& opts)
{
    browser::PageDriver::setInteractive(false); // nobody answers print dialogs here
    try {
        InitGlobalModule();
    } catch (const std::exception& e) {
        PrintLine(QStringLiteral("qscript: cannot use the settings in %1: %2")
                      .arg(SettingsFilePath(), QString::fromUtf8(e.what())));
        return kCannotRun;
    }
    HostMode = 0;
    DataDir = DefaultDataDir();
    PrepareDataFolder(DataDir);
    GenericDir = DataDir + QStringLiteral("_Generic/");
    CommandLineArguments = opts.switches;
    if (!logIn())
        return kCannotRun;

    quillo::browser::WebEngineDriver page;
    page.view()->resize(1024, 768);
    page.view()->show();
    if (!CurrentHomePage.isEmpty())
        page.setHomePage(ScriptAddress(CurrentHomePage));

    // Before the host, so that the host's browsers have ended when it goes.
    QTemporaryDir profile;
    TScriptForm host;
    host.setScriptBrowser(&page);
    if (opts.external) {
        const BrowserSettings settings = LoadBrowserSettings();
        quillo::browser::ChromiumConfig config;
        if (!settings.binary.isEmpty())
            config.binary = settings.binary;
        config.port = 0;
        config.headless = true;
        config.profileDir = profile.path();
        host.setExternalBrowserConfig(config);
    }

    Outcome outcome;
    // The run's clock; a script it stopped fails with "Script stopped", which is the time-out.
    const auto sayTimeout = [seconds = opts.timeoutSeconds] {
        PrintLine(QStringLiteral("qscript: time-out, the script did not end within %1 s").arg(seconds));
    };
    RunWatchdog watchdog(host, opts.timeoutSeconds, [&outcome, sayTimeout] {
        sayTimeout();
        outcome.set(kTimedOut);
    });
    PrintRunOutput(host, &host, QStringLiteral("qscript"));
    QObject::connect(&host, &TScriptForm::scriptEnded, &host, [&outcome] { outcome.set(kScriptEnded); });
    QObject::connect(&host, &TScriptForm::pageLoadFailed, &host, [&outcome, &watchdog] {
        if (!watchdog.fired())
            outcome.set(kRuntimeError);
    });
    // The main window's part of the page-load protocol, for the embedded browser.
    QObject::connect(
        &page, &quillo::browser::PageDriver::documentComplete, &host,
        [&](const QUrl& url, bool) {
            const QString address = url.toString();
            try {
                host.DocumentCompleted(address);
            } catch (const std::exception& e) {
                prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
                if (!watchdog.fired())
                    outcome.set(kRuntimeError);
                return;
            }
            host.CheckFunctionLink(address, true);
        },
        Qt::QueuedConnection);

    host.state().RunIndex = 0;
    try {
        host.LoadScriptFile(opts.file);
    } catch (const std::exception& e) {
        PrintLine(QStringLiteral("qscript: ") + QString::fromUtf8(e.what()));
        return kCannotRun;
    }
    host.state().RunIndex = -1;
    if (!host.CompileScript())
        return kCompileError;
    host.state().ExecuteBrowser = ebEmbedded;
    if (opts.external) {
        // As "Launch in IE": the script's start address in a window of its own, attached.
        const QString start = FindStartAddress(host.editorLines());
        host.OpenInExternalBrowser(start.isEmpty() ? QStringLiteral("about:blank") : start);
        if (!host.ExternalBrowser()) {
            PrintLine(QStringLiteral("qscript: the stand-alone browser could not be started"));
            return kCannotRun;
        }
    }

    // Decided while the main block ran (it ended the script, or a page load failed).
    if (!host.ExecuteScript()) {
        if (watchdog.fired()) {
            sayTimeout();
            return kTimedOut;
        }
        outcome.set(kRuntimeError);
    }
    if (host.state().ScriptEnded)
        outcome.set(kScriptEnded);
    if (outcome.status())
        return *outcome.status();
    return QCoreApplication::exec();
}

} // namespace qscript
