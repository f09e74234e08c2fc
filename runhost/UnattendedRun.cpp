#include "runhost/UnattendedRun.h"

#include "functions/BrowserConfig.h"
#include "platform/ConsoleOutput.h"
#include "runhost/HeadlessMessages.h"
#include "runhost/ProgressLine.h"
#include "runhost/RunWatchdog.h"
#include "runhost/RunHost.h"
#include "runhost/ScriptRunner.h"
#include "functions/StandaloneBrowsers.h"
#include "functions/SystemFunctions.h"
#include "core/Settings.h"
#include "browser/Waiter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quillo::script {

namespace {

// How long the report waits for a picture the browser has not sent yet.
constexpr int kPictureWaitMs = 5000;
// What one picture of a page may take, encoded, when the limit is raised far.
constexpr qint64 kLeastPictureBytes = 96 * 1024;

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM};
// The handler's end and the watching thread's end; one run at a time watches.
int g_signalPipe[2] = {-1, -1};
struct sigaction g_previous[2];

void onSignalCaught(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void PrepareProcess(bool headless)
{
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The browser engine's report of its graphics set-up is for Qt's developers.
    QString rules = QStringLiteral("qt.webenginecontext.info=false");
    if (headless) {
        QuietHeadlessMessages();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        rules += QStringLiteral("\nqt.qpa.*=false");
    }
    QLoggingCategory::setFilterRules(rules);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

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
        --i;
    }
    return seconds;
}

bool TakeReportOption(QStringList& args, QString& path, QString& error)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) != QLatin1String("--report"))
            continue;
        if (i + 1 >= args.size() || args.at(i + 1).isEmpty()) {
            error = QStringLiteral("--report needs a file name (.xml for JUnit XML, JSON otherwise)");
            return false;
        }
        path = args.at(i + 1);
        args.remove(i, 2);
        --i;
    }
    if (path.isEmpty())
        return true;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir() || !folder.isWritable()) {
        error = QStringLiteral("--report: the folder %1 does not exist or cannot be written").arg(folder.filePath());
        return false;
    }
    if (QFileInfo(path).isDir()) {
        error = QStringLiteral("--report: %1 is a folder").arg(path);
        return false;
    }
    return true;
}

bool TakeBrowserUrlOption(QStringList& args, QString& url, QString& error)
{
    const qsizetype at = args.indexOf(QStringLiteral("--browser-url"));
    if (at < 0)
        return true;
    static const QStringList schemes = {"http", "https", "ws", "wss"};
    const QUrl endpoint(args.value(at + 1));
    if (!endpoint.isValid() || !schemes.contains(endpoint.scheme()) || endpoint.host().isEmpty()) {
        error = QStringLiteral("--browser-url needs http://host:port or ws://host:port/devtools/browser/...");
        return false;
    }
    url = args.at(at + 1);
    args.remove(at, 2);
    return true;
}

UnattendedRun::UnattendedRun(RunHost& runHost, const QString& program, int timeoutSeconds)
    : m_host(runHost.runner()), m_runHost(runHost), m_program(program), m_timeoutSeconds(timeoutSeconds)
{
    ScriptRunner& host = m_host;
    // A run an earlier one's time-out or signal halted starts afresh.
    host.PSScript.Resume();
    host.ScriptDebugger.Resume();
    m_profile = std::make_unique<QTemporaryDir>(RunProfilesDir() + QStringLiteral("/run-XXXXXX"));
    host.setExternalBrowserConfig(UnattendedChromiumConfig(m_profile->path()));
    watchSignals();
    // A script the clock stopped fails with "Script stopped", which is the time-out.
    m_watchdog = std::make_unique<RunWatchdog>(host, timeoutSeconds, [this] { decide(run::TimedOut); });
    m_clock.start();
    m_record.started = QDateTime::currentDateTimeUtc();
    m_progress = std::make_unique<ProgressLine>(STDERR_FILENO, stderr);
    if (m_progress->active()) {
        auto* tick = new QTimer(this);
        connect(tick, &QTimer::timeout, this, [this] { m_progress->setSeconds(int(m_clock.elapsed() / 1000)); });
        tick->start(1000);
    }
    const auto output = [this](const QString& line) {
        m_record.output << line;
        PrintLine(line);
        m_progress->setLastLine(line);
    };
    connect(&host, &ScriptRunner::traced, this, output);
    // The placed line itself went out as traced.
    connect(&host, &ScriptRunner::errorPlaced, this, [this](const QString& line) {
        if (const auto placed = ParsePlacedError(line))
            m_record.errors << *placed;
    });
    connect(&host, &ScriptRunner::documentHandedOver, this,
            [this](const QString& address) { m_progress->setPage(address); });
    // A page the window loaded before the script started (its home page) is not the run's.
    connect(&host, &ScriptRunner::outputCleared, this, [this] { m_compiling = true; });
    connect(&runHost, &RunHost::delivering, this, [this](const QString& address, bool top) {
        if (top && m_compiling)
            onPageDelivered(address);
    });
    connect(&host, &ScriptRunner::pageNotLoaded, this, [this](const QString& address, const QString& reason) {
        if (m_compiling)
            say(QStringLiteral("the page %1 could not be loaded: %2").arg(address, reason));
    });
    // Every way a run fails (it did not start, compile or finish its main block,
    // or a page load failed) comes from the run host.
    // The run host has shown its message; the report keeps it too.
    connect(&runHost, &RunHost::failed, this, [this](int status, const QString& message) {
        if (!message.isEmpty())
            m_record.messages << m_program + QStringLiteral(": ") + message;
        decide(run::Status(status));
    });
}

UnattendedRun::~UnattendedRun()
{
    m_watchdog.reset();
    m_host.CloseExternalBrowsers();
    m_profile.reset();
    QDir().rmdir(RunProfilesDir()); // when no other holds a profile there
    unwatchSignals();
}

void UnattendedRun::watchSignals()
{
    if (g_signalPipe[0] >= 0 || ::pipe2(g_signalPipe, O_CLOEXEC) != 0)
        return;
    // Byte 0 is this object's own word to stop watching.
    m_signalThread = std::thread([this, in = g_signalPipe[0]] {
        unsigned char byte = 0;
        for (;;) {
            const ssize_t n = ::read(in, &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n != 1 || byte == 0)
                return;
            // A script busy in the user-interface thread stops first; the
            // failure that stop makes is the signal's.
            m_caught = byte;
            m_host.PSScript.Halt();
            m_host.ScriptDebugger.Halt();
            QMetaObject::invokeMethod(
                this, [this, signal = int(byte)] { onSignal(signal); }, Qt::QueuedConnection);
        }
    });
    struct sigaction action = {};
    action.sa_handler = onSignalCaught;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kWatchedSignals[i], &action, &g_previous[i]);
}

void UnattendedRun::unwatchSignals()
{
    if (!m_signalThread.joinable())
        return;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kWatchedSignals[i], &g_previous[i], nullptr);
    const unsigned char stop = 0;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &stop, 1);
    m_signalThread.join();
    for (int& fd : g_signalPipe)
        ::close(std::exchange(fd, -1));
}

void UnattendedRun::onSignal(int signal)
{
    EndScriptWaits();
    if (m_outcome == run::Signalled || timedOut())
        return;
    say(QStringLiteral("ended by %1").arg(signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM")));
    m_outcome.reset(); // a signal ends whatever the run was about to report
    decide(run::Signalled);
}

bool UnattendedRun::timedOut() const
{
    return m_watchdog->fired();
}

void UnattendedRun::decide(run::Status status)
{
    if (const int signal = m_caught.load(); signal && status != run::Signalled && status != run::TimedOut) {
        onSignal(signal);
        return;
    }
    if (status == run::TimedOut && !m_timeoutSaid) {
        m_timeoutSaid = true;
        say(QStringLiteral("time-out, the script did not end within %1 s").arg(m_timeoutSeconds));
    }
    if (timedOut() && status != run::TimedOut)
        return;
    if (m_outcome && !(status != run::Ended && *m_outcome == run::Ended))
        return;
    m_outcome = status;
    if (status == run::Ended)
        leaveWhenUnwound();
    else
        QCoreApplication::exit(status);
}

void UnattendedRun::leaveWhenUnwound()
{
    // Ending every loop now would make the waits of a call still running fail
    // as if they had timed out, and that error would replace the end.
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(10, this, [this] {
            if (m_outcome == run::Ended)
                leaveWhenUnwound();
        });
        return;
    }
    QCoreApplication::exit(run::Ended);
}

run::Status UnattendedRun::exec()
{
    if (m_outcome)
        return finish(*m_outcome);
    const int status = QCoreApplication::exec();
    return finish(m_outcome.value_or(run::Status(status)));
}

void UnattendedRun::setReport(const QString& path, const QString& scriptName)
{
    m_reportPath = path;
    m_record.name = scriptName;
    m_htmlReport = IsHtmlReport(path);
    m_pictureLimit = m_htmlReport ? LoadReportPictureLimit(kDefaultReportPictures) : 0;
}

browser::PageDriver* UnattendedRun::shownPage() const
{
    if (m_host.state().ExecuteBrowser == ebExternal)
        return m_host.ExternalBrowser();
    return m_host.ScriptBrowser();
}

void UnattendedRun::onPageDelivered(const QString& address)
{
    m_record.pages << PageLoad {address, m_clock.elapsed() / 1000.0, {}};
    if (!m_htmlReport || m_finished)
        return;
    if (m_picturesAsked >= m_pictureLimit) {
        m_record.pages.last().picture.missing =
            QStringLiteral("the report's limit of %1 pictures was reached (setting REPORT/PICTURES)").arg(m_pictureLimit);
        return;
    }
    ++m_picturesAsked;
    takePicture(m_record.pages.size() - 1);
}

void UnattendedRun::takePicture(qsizetype index)
{
    browser::PageDriver* page = shownPage();
    if (!page) {
        m_record.pages[index].picture.missing = QStringLiteral("no browser window is attached");
        return;
    }
    // Before the script gets the page: the run host hands it over once this returns.
    const auto [picture, error] = browser::captureAndWait(*page, kPictureWaitMs);
    if (index >= m_record.pages.size())
        return;
    if (picture.isNull()) {
        m_record.pages[index].picture.missing = error;
        return;
    }
    const qint64 budget = std::max(kReportPictureBytes / std::max(m_pictureLimit, 1), kLeastPictureBytes);
    m_record.pages[index].picture = EncodeReportPicture(picture, budget);
}

void UnattendedRun::takeFailurePicture(run::Status status)
{
    if (status != run::RuntimeError && status != run::TimedOut)
        return;
    // Nothing of the script runs while the browser is asked for the picture.
    m_runHost.endDeliveries();
    browser::PageDriver* page = shownPage();
    if (!page) {
        m_record.failurePictureMissing = QStringLiteral("no browser window was open");
        return;
    }
    const auto [picture, error] = browser::captureAndWait(*page, kPictureWaitMs);
    m_record.failurePicture = picture;
    if (picture.isNull())
        m_record.failurePictureMissing = error;
}

run::Status UnattendedRun::finish(run::Status status)
{
    m_progress->stop();
    if (m_finished || m_reportPath.isEmpty())
        return status;
    m_record.seconds = m_clock.elapsed() / 1000.0;
    takeFailurePicture(status);
    m_finished = true;
    m_record.status = status;
    if (!m_host.ScriptFileName.isEmpty())
        m_record.file = QFileInfo(m_host.ScriptFileName).absoluteFilePath();
    if (m_record.name.isEmpty())
        m_record.name = QFileInfo(m_record.file).fileName();
    QString error;
    if (WriteRunReport(m_reportPath, m_record, &error))
        return status;
    say(QStringLiteral("the report %1 could not be written: %2").arg(m_reportPath, error));
    return status == run::Ended ? run::CannotRun : status;
}

void UnattendedRun::say(const QString& text)
{
    const QString line = m_program + QStringLiteral(": ") + text;
    m_record.messages << line;
    PrintLine(line);
}

} // namespace quillo::script
