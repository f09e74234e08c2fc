#include "UnattendedRun.h"
#include "ConsoleOutput.h"

#include "ConsoleRun.h"
#include "Global.h"
#include "Main.h"
#include "RunWatchdog.h"
#include "Script.h"
#include "Session.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace quillo {

int TakeTimeoutOption(QStringList& args)
{
    int seconds = kDefaultRunTimeoutSeconds;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) != QLatin1String("--timeout"))
            continue;
        bool ok = false;
        seconds = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
        if (!ok || seconds <= 0)
            return -1;
        args.remove(i, 2);
        --i;
    }
    return seconds;
}

namespace {

// The first outcome decided wins, except that an error wins over an end.
class Outcome {
public:
    void set(int status)
    {
        if (m_status && !(status != kRunEnded && *m_status == kRunEnded))
            return;
        m_status = status;
        QCoreApplication::exit(status);
    }
    std::optional<int> status() const { return m_status; }

private:
    std::optional<int> m_status;
};

} // namespace

int RunUnattended(TMainForm& window, int timeoutSeconds)
{
    script::TScriptForm& host = script::ScriptForm();
    // "/EXEC IE" gets a stand-alone browser nobody sees, with a profile of its own.
    QTemporaryDir profile;
    browser::ChromiumConfig config;
    const BrowserSettings settings = LoadBrowserSettings();
    if (!settings.binary.isEmpty())
        config.binary = settings.binary;
    config.port = 0;
    config.headless = true;
    config.profileDir = profile.path();
    host.setExternalBrowserConfig(config);
    Outcome outcome;
    // The run's clock; a script it stopped fails with "Script stopped", which is the time-out.
    script::RunWatchdog watchdog(host, timeoutSeconds, [&outcome, timeoutSeconds] {
        PrintLine(QStringLiteral("quillo: time-out, the script did not end within %1 s").arg(timeoutSeconds));
        outcome.set(kRunTimedOut);
    });
    script::PrintRunOutput(host, &window, QStringLiteral("quillo"));
    QObject::connect(&host, &script::TScriptForm::pageLoadFailed, &window, [&outcome, &watchdog] {
        if (!watchdog.fired())
            outcome.set(kRunRuntimeError);
    });
    QObject::connect(&window, &TMainForm::scriptFailed, &window, [&outcome, &watchdog](int status) {
        if (!watchdog.fired())
            outcome.set(status);
    });
    // Nobody watches: with /AUTOCLOSE the window closes as soon as the script's
    // call has returned (unless it navigated again); without, nobody could.
    QObject::connect(&host, &script::TScriptForm::scriptEnded, &window, [&outcome, &window] {
        if (!CmdAutoClose) {
            outcome.set(kRunEnded);
            return;
        }
        QTimer::singleShot(0, &window, [&window] {
            if (ScriptEnded)
                window.close();
        });
    });
    QObject::connect(qApp, &QApplication::lastWindowClosed, &window, [&outcome] { outcome.set(kRunEnded); });

    if (!window.StartCommandLineScript()) {
        PrintLine(QStringLiteral("quillo: the script %1 is not in the script tree").arg(CmdScript));
        return kRunCannotRun;
    }
    window.StartCommandLineScriptEarly();
    const int status = QApplication::exec();
    host.CloseExternalBrowsers(); // before their profile folder goes
    return outcome.status().value_or(status);
}

} // namespace quillo
