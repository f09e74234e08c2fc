/*
 * Sets up the process for a run nobody watches and drives one run of a ScriptRunner to a single
 * exit status. PrepareProcess has to run before the application object exists, since the platform
 * variable and the shared-context attribute take effect only then. UnattendedRun hooks the
 * runner's signals and a watchdog, and every path ends in decide, which records the outcome and
 * leaves the event loop. exec then returns that outcome.
 */
#include "UnattendedRun.h"

#include "BrowserConfig.h"
#include "ConsoleOutput.h"
#include "RunWatchdog.h"
#include "ScriptRunner.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <unistd.h>

namespace quillo::script {

void PrepareProcess(bool headless)
{
    // Chromium's sandbox cannot run as root, so it is switched off only for root, and only when
    // the user has not set the variable.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (headless) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\nqt.qpa.*=false"));
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Removes every "--timeout S" pair from args, and the last one wins; {"a","--timeout","30"}
// returns 30 and leaves {"a"}. A missing, non-numeric or non-positive value returns -1 and leaves
// args as they were from that pair on.
int TakeTimeoutOption(QStringList& args, int fallback)
{
    int seconds = fallback;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) != QLatin1String("--timeout"))
            continue;
        bool ok = false;
        seconds = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
        if (!ok || seconds <= 0)
            return -1;
        args.remove(i, 2);
        // Steps back so the element that moved into slot i is checked.
        --i;
    }
    return seconds;
}

UnattendedRun::UnattendedRun(ScriptRunner& host, const QString& program, int timeoutSeconds)
    : m_host(host), m_program(program), m_timeoutSeconds(timeoutSeconds)
{
    host.setExternalBrowserConfig(UnattendedChromiumConfig(m_profile.path()));
    // A script the clock stopped fails with "Script stopped", which is the time-out.
    m_watchdog = std::make_unique<RunWatchdog>(host, timeoutSeconds, [this] { decide(run::TimedOut); });
    connect(&host, &ScriptRunner::traced, this, [](const QString& line) { PrintLine(line); });
    connect(&host, &ScriptRunner::errorPlaced, this, [](const QString& line) { PrintLine(line); });
    connect(&host, &ScriptRunner::pageNotLoaded, this, [this](const QString& address, const QString& reason) {
        say(QStringLiteral("the page %1 could not be loaded: %2").arg(address, reason));
    });
    connect(&host, &ScriptRunner::pageLoadFailed, this, [this] { decide(run::RuntimeError); });
}

UnattendedRun::~UnattendedRun()
{
    // Drops the watchdog, whose callback refers to this run, before the browsers close.
    m_watchdog.reset();
    m_host.CloseExternalBrowsers();
}

bool UnattendedRun::timedOut() const
{
    return m_watchdog->fired();
}

void UnattendedRun::decide(run::Status status)
{
    // The time-out is announced once, even if the watchdog's callback reaches here more than once.
    if (status == run::TimedOut && !m_timeoutSaid) {
        m_timeoutSaid = true;
        say(QStringLiteral("time-out, the script did not end within %1 s").arg(m_timeoutSeconds));
    }
    // Once the clock has fired, the failures it caused (a stopped script) do not replace the
    // time-out.
    if (timedOut() && status != run::TimedOut)
        return;
    // The first outcome stays, except that any other status replaces "Ended".
    if (m_outcome && !(status != run::Ended && *m_outcome == run::Ended))
        return;
    m_outcome = status;
    QCoreApplication::exit(status);
}

run::Status UnattendedRun::exec()
{
    // An outcome decided before the loop started would be lost, because exit does nothing when no
    // event loop is running; it is returned directly instead.
    if (m_outcome)
        return *m_outcome;
    const int status = QCoreApplication::exec();
    return m_outcome.value_or(run::Status(status));
}

void UnattendedRun::say(const QString& text) const
{
    PrintLine(m_program + QStringLiteral(": ") + text);
}

} // namespace quillo::script
