// The quillo program: start-up, login and the provisioning of users.
//
//   quillo [--headless] [--timeout S] [/LOGIN name /PASSWORD pw] [/SCRIPT file] [/EXEC IE]
//          [/AUTOCLOSE TRUE] [/PARAM1 v ... /PARAM10 v] [--browser-url URL]
//
// --password-file FILE (mode 0600 or 0400) or --password-stdin give the password
// without it standing in the process list. Core dumps are off from the start:
// the process comes to hold parameter values.
//
// Headless, the command-line script runs in an offscreen main window with its
// output pane on standard output; the exit status tells how it ended
// (RunReport.h). Without a script a headless run only logs in.
//   quillo --add-user NAME --password PW [--admin] [--full-name TEXT] [--home-page URL]
#include "CommandLine.h"
#include "DevToolsBrowser.h"
#include "ConsoleOutput.h"
#include "CoreDumps.h"
#include "HeadlessWindow.h"
#include "Login.h"
#include "Main.h"
#include "NewUser.h"
#include "PageDriver.h"
#include "Params.h"
#include "Prompts.h"
#include "QtPrompts.h"
#include "QuilloDM.h"
#include "RunReport.h"
#include "Script.h"
#include "Session.h"
#include "ShowErrors.h"
#include "UnattendedRun.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace quillo;

namespace {

// An error that no handler expected is shown, and the program goes on.
class QuilloApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ShowError(e);
            return false;
        }
    }
};

bool wantsHeadless(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--headless" || a == "--add-user")
            return true;
    }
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
        } else if (hasValue && a == QLatin1String("--password")) {
            r.password = args[++i];
            havePassword = true;
        } else if (hasValue && a == QLatin1String("--full-name")) {
            r.fullName = args[++i];
        } else if (hasValue && a == QLatin1String("--home-page")) {
            r.homePage = args[++i];
        } else {
            std::fprintf(stderr,
                         "quillo: unexpected argument \"%s\"\n"
                         "usage: quillo --add-user NAME --password PW [--admin] [--full-name TEXT] [--home-page URL]\n",
                         a.toLocal8Bit().constData());
            TerminateProgram(run::UsageError);
        }
    }
    if (!havePassword && OptionPassword()) {
        r.password = *OptionPassword();
        havePassword = true;
    }
    if (!haveName || !havePassword) {
        std::fprintf(stderr,
                     "usage: quillo --add-user NAME --password PW [--admin] [--full-name TEXT] [--home-page URL]\n");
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

int runProgram(bool headless, int timeoutSeconds, const QString& browserUrl)
{
    if (const auto request = addUserRequest(CommandLineArguments))
        return addUser(*request);

    if (headless) {
        SetLoginWindow([]() -> std::optional<LoginCredentials> {
            std::printf("Quillo Login: no login window in a headless run; give /LOGIN and /PASSWORD.\n");
            return std::nullopt;
        });
    } else {
        SetLoginWindow(ShowLoginForm);
    }
    GetDataModule();
    if (!dmQuillo->LoginUser()) {
        // A login window closed without OK ends quietly; a refused login, or
        // one that a headless run cannot ask for, is a failure.
        const int status = dmQuillo->LoginCancelled && !headless ? 0 : 1;
        FreeDataModule();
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
    if (!browserUrl.isEmpty()) {
        QString error;
        given = browser::DevToolsBrowser::connectToEndpoint(QUrl(browserUrl), &error);
        if (!given) {
            prompts().showMessage(QStringLiteral("The browser at %1 cannot be used: %2").arg(browserUrl, error),
                                  MessageKind::Error);
            return run::CannotRun;
        }
        script::ScriptForm().addExternalBrowserInstance(given.get());
    }
    int status = 0;
    {
        TMainForm window;
        window.show();
        if (headless) {
            status = RunUnattended(window, timeoutSeconds);
        } else {
            QApplication::setQuitOnLastWindowClosed(true);
            status = QApplication::exec();
        }
    }
    // The script host and the stand-alone browsers it started go while the
    // application still exists.
    delete script::ScriptFormIfCreated();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(
            "usage: quillo [/LOGIN NAME /PASSWORD PW]                   the login window, then the main window\n"
            "       quillo --headless [--timeout S] /LOGIN NAME /PASSWORD PW [/SCRIPT FILE /AUTOCLOSE TRUE]\n"
            "              [/EXEC IE [--browser-url URL]] [/PARAM1 VALUE ... /PARAM10 VALUE]   a run nobody watches\n"
            "              (--browser-url: a running Chromium's DevTools endpoint, http://host:port or ws://...)\n"
            "       quillo --add-user NAME --password PW [--admin] [--full-name TEXT] [--home-page URL]\n"
            "In place of /PASSWORD PW (or --password PW), which every local user can see in the process list:\n"
            "       --password-file FILE   the first line of FILE, a file of yours of mode 0600 or 0400\n"
            "       --password-stdin       the first line of standard input\n");
        return 0;
    }
    DisableCoreDumps();
    const bool headless = wantsHeadless(argc, argv);
    script::PrepareProcess(headless);
    QuilloApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillo"));

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const int timeoutSeconds = script::TakeTimeoutOption(arguments);
    if (timeoutSeconds < 0) {
        std::fprintf(stderr, "quillo: --timeout needs a number of seconds greater than 0\n");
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

    QtPrompts dialogs;
    browser::PageDriver::setInteractive(!headless);
    if (!headless) {
        setPrompts(&dialogs);
        InstallParameterEditor();
    }
    try {
        StartSession(0, arguments);
    } catch (const std::exception& e) {
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        setPrompts(nullptr);
        return run::CannotRun;
    }
    try {
        const int status = runProgram(headless, timeoutSeconds, browserUrl);
        setPrompts(nullptr);
        return status;
    } catch (const std::exception& e) {
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        setPrompts(nullptr);
        return 1;
    }
}
