/*
 * Runs one script once per CSV row, each row in a child process of the same executable, with up to
 * a set number of rows running at a time, and gathers the rows' own reports into one batch report.
 * A Batch keeps a queue of pending row indexes and a fixed set of workers. startRows hands the
 * front of the queue to each free worker; each row's process ending calls finishRow, which reads
 * the row's JSON report from a temporary folder and queues startRows again. The batch's event loop
 * ends once no worker has a process. SIGINT and SIGTERM reach the loop through a pipe, stop new
 * rows and end the running ones. The free functions parse the batch's options, load and slice the
 * CSV and merge batch reports.
 */
#include "script/BatchRun.h"

#include "platform/AtomicFile.h"

#include "script/BatchReport.h"
#include "script/BrowserConfig.h"
#include "browser/ChromiumProcess.h"
#include "platform/ConsoleOutput.h"
#include "script/StandaloneBrowsers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace quillo::script {

namespace {

// A row's process may take this long past its own time-out to end.
constexpr int kOverrunGraceMs = 30000;
// A row's output kept for its report when the row wrote none.
constexpr qsizetype kKeptOutput = 16 * 1024;

// The batch's signal pipe: the handler writes into end 1 and the notifier reads end 0 inside the
// event loop; both are -1 while no batch watches.
int g_batchSignalPipe[2] = {-1, -1};

// Does nothing but one write, which a signal handler may do; errno is put back so the interrupted
// code sees its own. A write that fails, such as on a full non-blocking pipe, is dropped.
void onBatchSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_batchSignalPipe[1], &byte, 1);
    errno = saved;
}

// The remaining time for the progress line: 45 gives "45 s", 75 gives "1 min 15 s", and 3725 gives
// "1 h 2 min" (3725 / 3600 = 1, 3725 % 3600 / 60 = 2), so seconds are dropped past an hour.
QString duration(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

// The batch's line at the bottom of a terminal: rows done, failed, running, time left.
class BatchProgress : public KeptLine {
public:
    // Draws only when standard error is a terminal whose TERM is not "dumb"; only then does it
    // register itself with SetKeptLine.
    BatchProgress()
    {
        m_active = ::isatty(STDERR_FILENO) == 1 && qEnvironmentVariable("TERM") != QLatin1String("dumb");
        if (m_active)
            SetKeptLine(this);
    }
    ~BatchProgress() override { stop(); }
    // Safe to call more than once; the destructor calls it too.
    void stop()
    {
        if (!m_active)
            return;
        hide();
        SetKeptLine(nullptr);
        m_active = false;
    }
    void set(const QString& text)
    {
        m_text = text;
        show();
    }
    void hide() override
    {
        if (!m_active || !m_shown)
            return;
        // A carriage return and "erase to end of line" wipe the progress text in place.
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_shown = false;
    }
    void show() override
    {
        if (!m_active)
            return;
        // Standard output is flushed first so that lines already printed come out before the
        // progress line is drawn.
        std::fflush(stdout);
        winsize size {};
        // Falls back to 80 columns when the size cannot be read or is 10 or fewer. With 80
        // columns, a 90-character text becomes its first 76 characters plus "...", 79 in all,
        // which keeps it off the last column.
        const int width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 10 ? size.ws_col : 80;
        QString t = m_text;
        if (t.size() > width - 1)
            t = t.left(width - 4) + QStringLiteral("...");
        std::fprintf(stderr, "\r%s\033[K", t.toUtf8().constData());
        std::fflush(stderr);
        m_shown = true;
    }

private:
    bool m_active = false;
    bool m_shown = false;
    QString m_text;
};

class Batch : public QObject {
public:
    // Every row starts out pending, in table order, and its result sits at the same index as the
    // row in table.rows. A jobs value below 1 still gives one worker. Workers are numbered from 1,
    // so 0 in a result means no worker.
    Batch(const BatchSettings& settings, int jobs, const BatchTable& table)
        : m_settings(settings), m_table(table), m_workers(size_t(std::max(1, jobs)))
    {
        for (const BatchRow& row : table.rows)
            m_pending.push_back(int(m_results.size())), m_results.append(resultFor(row));
        for (size_t i = 0; i < m_workers.size(); ++i)
            m_workers[i].index = int(i) + 1;
    }

    // Runs every row, then writes the batch report; returns BatchStatus of the results, or
    // run::CannotRun when no folder was made or a passed batch's report could not be written.
    run::Status run()
    {
        m_record.name = m_settings.scriptName;
        m_record.started = QDateTime::currentDateTimeUtc();
        m_clock.start();
        // The rows' reports go to this folder; without it nothing runs and no signal is watched.
        m_folder = std::make_unique<QTemporaryDir>(RunProfilesDir() + QStringLiteral("/batch-XXXXXX"));
        if (!m_folder->isValid()) {
            say(QStringLiteral("no folder for the rows' reports: %1").arg(m_folder->errorString()));
            return run::CannotRun;
        }
        watchSignals();
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [this] { showProgress(); });
        tick.start(1000);
        say(QStringLiteral("%1 rows, %2 at a time").arg(m_table.rows.size()).arg(m_workers.size()));
        // Queued, so the first rows start inside m_loop rather than before it runs.
        QTimer::singleShot(0, this, [this] { startRows(); });
        // A signal may end the loop while a row's start waits on its browser.
        do
            m_loop.exec();
        while (busy());
        // Signals are watched until every row's process has ended, then the browsers and their
        // profiles go before the folder under RunProfilesDir; rmdir removes that folder only when
        // it is empty.
        tick.stop();
        unwatchSignals();
        m_progress.stop();
        for (Worker& w : m_workers)
            stopBrowser(w);
        m_folder.reset();
        QDir().rmdir(RunProfilesDir());

        m_record.seconds = m_clock.elapsed() / 1000.0;
        m_record.rows = m_results;
        int passed = 0, failed = 0, notRun = 0;
        // A row that never ran counts as not run whatever its status; of those that ran,
        // run::Ended is passed and anything else is failed.
        for (const BatchRowResult& r : m_results)
            (!r.ran ? notRun : r.status == run::Ended ? passed : failed) += 1;
        say(QStringLiteral("%1 rows: %2 passed, %3 failed, %4 not run, in %5 s")
                .arg(m_results.size())
                .arg(passed)
                .arg(failed)
                .arg(notRun)
                .arg(m_record.seconds, 0, 'f', 1));
        run::Status status = BatchStatus(m_results);
        if (!m_settings.reportPath.isEmpty()) {
            QString error;
            if (!WriteBatchReport(m_settings.reportPath, m_record, &error)) {
                say(QStringLiteral("the report %1 could not be written: %2").arg(m_settings.reportPath, error));
                if (status == run::Ended)
                    status = run::CannotRun;
            }
        }
        return status;
    }

private:
    // One slot of parallel work; m_workers is sized once in the constructor, so the references to
    // workers that the process lambdas hold stay valid.
    struct Worker {
        int index = 0;
        QProcess* process = nullptr;
        // Stays -1 until the worker's first row.
        int result = -1; // index into m_results of the row it runs
        QByteArray output;
        QElapsedTimer clock;
        // Set by the overrun timer; finishRow then reports the row as timed out.
        bool overran = false;
        // The kept-warm browser.
        std::unique_ptr<browser::ChromiumProcess> browser;
        std::unique_ptr<QTemporaryDir> profile;
        QString browserUrl;
    };

    // A result that names the row (number, CSV line, label) before it runs.
    static BatchRowResult resultFor(const BatchRow& row)
    {
        BatchRowResult r;
        r.row = row.number;
        r.line = row.line;
        r.label = row.label();
        return r;
    }

    void say(const QString& text) { PrintLine(m_settings.program + QStringLiteral(": ") + text); }

    // True while any worker has a process, whether or not that process has started yet.
    bool busy() const
    {
        for (const Worker& w : m_workers)
            if (w.process)
                return true;
        return false;
    }

    void showProgress()
    {
        const int done = m_done, failed = m_failed;
        int running = 0;
        for (const Worker& w : m_workers)
            running += w.process != nullptr;
        QString text = QStringLiteral("rows %1/%2 done, %3 failed, %4 running")
                           .arg(done)
                           .arg(m_results.size())
                           .arg(failed)
                           .arg(running);
        // The estimate is the average time per finished row times the rows left: 4 rows done in
        // 120 s out of 10 gives 30 s × 6 = 180, shown as "about 3 min 0 s left". It is left out
        // after a signal, since the pending rows will not run.
        if (done > 0 && !m_stopping) {
            const double perRow = m_clock.elapsed() / 1000.0 / done;
            const qint64 left = qint64(perRow * double(m_results.size() - done));
            text += QStringLiteral(", about %1 left").arg(duration(left));
        }
        m_progress.set(text);
    }

    // Gives the front of the queue to each worker without a process. When startRow finishes a row
    // on the spot, the worker stays free and finishRow queues another pass. The loop quits when
    // nothing runs after filling.
    void startRows()
    {
        for (Worker& w : m_workers) {
            if (m_stopping || m_pending.empty())
                break;
            if (!w.process)
                startRow(w, m_pending.front()), m_pending.pop_front();
        }
        if (!busy())
            m_loop.quit();
    }

    // Keeps a worker's browser between rows; a missing or ended one is replaced by a new process
    // with a new profile and DevTools on port 0, and its WebSocket URL is what the worker's rows
    // get.
    bool ensureBrowser(Worker& w, QString& error)
    {
        if (w.browser && w.browser->isRunning())
            return true;
        stopBrowser(w);
        w.profile = std::make_unique<QTemporaryDir>(RunProfilesDir() + QStringLiteral("/batch-browser-XXXXXX"));
        browser::ChromiumConfig config = UnattendedChromiumConfig(w.profile->path());
        config.endpoint = browser::DevToolsEndpoint::Port;
        config.port = 0;
        w.browser = std::make_unique<browser::ChromiumProcess>();
        if (!w.browser->start(config, &error)) {
            stopBrowser(w);
            return false;
        }
        w.browserUrl = w.browser->webSocketUrl().toString();
        return true;
    }

    // Also clears a worker that has no browser. After stop, the whole process group is killed and
    // polled every 10 ms, for up to 5 s, until no member is left (kill with signal 0 only tests).
    // The profile goes only after that.
    void stopBrowser(Worker& w)
    {
        if (w.browser) {
            const qint64 group = w.browser->processId(); // it leads a process group of its own
            w.browser->stop();
            // Its helpers (the network service among them) may outlive it and
            // write into the profile after it went: they end before it goes.
            if (group > 0 && ::kill(-pid_t(group), SIGKILL) == 0) {
                QElapsedTimer clock;
                clock.start();
                while (::kill(-pid_t(group), 0) == 0 && clock.elapsed() < 5000)
                    ::usleep(10000);
            }
        }
        w.browser.reset();
        w.profile.reset();
        w.browserUrl.clear();
    }

    // Named by the row's number, not its index: row 7 reports to row-7.json in the batch's folder.
    QString reportOf(int row) const { return m_folder->filePath(QStringLiteral("row-%1.json").arg(row)); }

    // The picture a failed row's process wrote beside its report goes beside
    // the batch's report, under a name of the row's, and the row names it there.
    void keepFailurePicture(BatchRowResult& r)
    {
        // The picture is copied with mode 0600 and its file is removed in every case; with no
        // batch report path it is simply deleted, and the row then names no picture.
        const QString written = r.run.value(QLatin1String("failurePicture")).toString();
        if (written.isEmpty())
            return;
        r.run.remove(QLatin1String("failurePicture"));
        QFile picture(written);
        if (m_settings.reportPath.isEmpty() || !picture.open(QIODevice::ReadOnly)) {
            picture.remove();
            return;
        }
        const QString kept = BatchFailurePicturePath(m_settings.reportPath, r.row);
        try {
            replaceFileAtomically(kept, picture.readAll(), 0600);
            r.run.insert(QStringLiteral("failurePicture"), kept);
        } catch (const FileError& e) {
            r.messages << m_settings.program + QStringLiteral(": the picture %1 could not be written: %2")
                                                   .arg(kept, QString::fromUtf8(e.what()));
        }
        picture.remove();
    }

    // Arguments for one row: its report path and the time-out, then --password-stdin when a
    // password is set. In stand-alone mode, a browser endpoint comes next: the batch's own URL
    // wins over the worker's. Then the shared arguments follow, without any /PARAMn (matched
    // case-insensitively, n from 1 to 10) that the row sets, and then the row's own values; so a
    // row with PARAM2 replaces a shared /PARAM2 x.
    QStringList argumentsFor(const Worker& w, const BatchRow& row) const
    {
        QStringList args {QStringLiteral("--report"), reportOf(row.number), QStringLiteral("--timeout"),
                          QString::number(m_settings.timeoutSeconds)};
        if (m_settings.password)
            args << QStringLiteral("--password-stdin");
        const QString endpoint = m_settings.browserUrl.isEmpty() ? w.browserUrl : m_settings.browserUrl;
        if (m_settings.standAlone && !endpoint.isEmpty())
            args << QStringLiteral("--browser-url") << endpoint << QStringLiteral("--new-context");
        QStringList shared = m_settings.arguments;
        for (int n = 1; n <= 10; ++n)
            if (row.hasParam(n))
                TakeArgument(shared, QStringLiteral("/PARAM%1").arg(n), true, Qt::CaseInsensitive);
        args << shared;
        for (int n = 1; n <= 10; ++n)
            if (row.hasParam(n))
                args << QStringLiteral("/PARAM%1").arg(n) << row.params[size_t(n)];
        return args;
    }

    // Marks the row as run by this worker before anything can fail, so that a failed browser start
    // still gives a finished, failed row.
    void startRow(Worker& w, int result)
    {
        const BatchRow& row = m_table.rows.at(result);
        BatchRowResult& r = m_results[result];
        r.ran = true;
        r.worker = w.index;
        r.started = QDateTime::currentDateTimeUtc();
        w.result = result;
        w.output.clear();
        w.overran = false;
        w.clock.start();
        // Only stand-alone runs without a batch-wide browser URL need a browser of the worker's
        // own.
        if (m_settings.standAlone && m_settings.browserUrl.isEmpty()) {
            QString error;
            if (!ensureBrowser(w, error)) {
                r.status = run::CannotRun;
                r.messages << m_settings.program + QStringLiteral(": no browser could be started: ") + error;
                finishRow(w);
                return;
            }
            // The row goes back to not run but is not queued again, since no further row starts
            // once stopping.
            if (m_stopping) { // a signal came while the browser started
                r.ran = false;
                r.started = {};
                r.worker = 0;
                return;
            }
        }
        auto* p = new QProcess(this);
        w.process = p;
        p->setProcessChannelMode(QProcess::MergedChannels);
        // The batch's process id is taken before the fork. The child checks it after prctl because
        // a parent that died before prctl would never send the death signal.
        const pid_t parent = ::getpid();
        p->setChildProcessModifier([parent] {
            // A row ends with the batch, also when the batch is killed.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(run::Signalled);
        });
        // Output is kept within bounds: once it passes 32 KiB it is cut to its last 16 KiB.
        connect(p, &QProcess::readyRead, this, [&w, p] {
            w.output += p->readAll();
            if (w.output.size() > 2 * kKeptOutput)
                w.output = w.output.right(kKeptOutput);
        });
        connect(p, &QProcess::finished, this, [this, &w] { finishRow(w); });
        // Only the failed start is handled here, because Qt emits no finished for a process that
        // never started; other errors arrive with finished.
        connect(p, &QProcess::errorOccurred, this, [this, &w, p](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) {
                m_results[w.result].messages << m_settings.program + QStringLiteral(": ") + p->errorString();
                finishRow(w);
            }
        });
        // Parented to the process, so it goes with it. With a time-out of 300 s it fires at 330 s,
        // asks the process to terminate and kills it 10 s later.
        auto* overrun = new QTimer(p);
        overrun->setSingleShot(true);
        connect(overrun, &QTimer::timeout, p, [&w, p] {
            w.overran = true;
            p->terminate();
            QTimer::singleShot(10000, p, [p] { p->kill(); });
        });
        overrun->start(m_settings.timeoutSeconds * 1000 + kOverrunGraceMs);
        p->start(m_settings.executable, argumentsFor(w, row));
        // The password goes on standard input as one line; closing the channel then gives the
        // child end of file.
        if (m_settings.password)
            p->write((*m_settings.password + QLatin1Char('\n')).toUtf8());
        p->closeWriteChannel();
    }

    // Records a row's outcome, whether its process ended or never started, prints its line and
    // lets the next row start.
    void finishRow(Worker& w)
    {
        BatchRowResult& r = m_results[w.result];
        // At least 1 ms, so a row that failed at once still shows a time.
        r.seconds = std::max(0.001, w.clock.elapsed() / 1000.0);
        if (QProcess* p = w.process) {
            w.process = nullptr;
            w.output += p->readAll();
            const bool normal = p->exitStatus() == QProcess::NormalExit && p->error() != QProcess::FailedToStart;
            if (w.overran) {
                r.status = run::TimedOut;
                r.messages << m_settings.program +
                                  QStringLiteral(": the row's process did not end within %1 s and was ended")
                                      .arg(m_settings.timeoutSeconds + kOverrunGraceMs / 1000);
            } else if (p->error() == QProcess::FailedToStart) {
                r.status = run::CannotRun;
            } else if (normal) {
                const int code = p->exitCode();
                // Exit codes from run::Ended to run::Signalled are taken as the row's status; any
                // other code counts as run::CannotRun.
                r.status = code >= run::Ended && code <= run::Signalled ? run::Status(code) : run::CannotRun;
            } else {
                // A crash during a stop counts as signalled, since the batch's own signal ended
                // it.
                r.status = m_stopping ? run::Signalled : run::CannotRun;
                r.messages << m_settings.program + QStringLiteral(": the row's process ended abnormally");
            }
            // The row's report is read and then deleted; an unreadable or missing one leaves r.run
            // empty.
            QFile report(reportOf(r.row));
            if (report.open(QIODevice::ReadOnly))
                r.run = QJsonDocument::fromJson(report.readAll()).object();
            report.remove();
            keepFailurePicture(r);
            if (r.run.isEmpty()) {
                // No report of its own: what it printed says why.
                const QString text = QString::fromUtf8(w.output.right(kKeptOutput)).trimmed();
                if (!text.isEmpty())
                    r.messages << text.split(QLatin1Char('\n'));
            }
            // A row ended from outside may have left its context in the browser.
            if (!normal || w.overran)
                stopBrowser(w);
            p->deleteLater();
        }
        // One line per row: its name, outcome and time, and for a failure the report's "failure"
        // text or else the row's last message.
        QString line = QStringLiteral("%1: %2 in %3 s").arg(r.name(), r.outcome()).arg(r.seconds, 0, 'f', 2);
        if (r.status != run::Ended) {
            const QString failure = r.run.value(QLatin1String("failure")).toString();
            if (!failure.isEmpty())
                line += QStringLiteral(": ") + failure;
            else if (!r.messages.isEmpty())
                line += QStringLiteral(": ") + r.messages.last();
        }
        say(line);
        ++m_done;
        // Every status other than run::Ended counts as failed, a row that could not run included.
        m_failed += r.status != run::Ended;
        showProgress();
        // Not from inside the row that ended (or the start that failed).
        QTimer::singleShot(0, this, [this] { startRows(); });
    }

    // The read end is non-blocking so that the notifier's loop stops when the pipe is empty.
    // Without a pipe, no handler is installed and unwatchSignals does nothing.
    void watchSignals()
    {
        if (::pipe2(g_batchSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(g_batchSignalPipe[0], QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            unsigned char byte = 0;
            while (::read(g_batchSignalPipe[0], &byte, 1) == 1)
                onSignal(byte);
        });
        struct sigaction action = {};
        action.sa_handler = onBatchSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &m_previous[0]);
        ::sigaction(SIGTERM, &action, &m_previous[1]);
    }

    void unwatchSignals()
    {
        if (!m_notifier)
            return;
        ::sigaction(SIGINT, &m_previous[0], nullptr);
        ::sigaction(SIGTERM, &m_previous[1], nullptr);
        m_notifier.reset();
        for (int& fd : g_batchSignalPipe)
            ::close(std::exchange(fd, -1));
    }

    // The first signal prints how many rows were running and pending and sends SIGTERM to the
    // running rows; any further signal sends SIGKILL. m_stopping keeps startRows from starting
    // pending rows.
    void onSignal(int signal)
    {
        const bool again = m_stopping;
        m_stopping = true;
        if (!again) {
            int running = 0;
            for (const Worker& w : m_workers)
                running += w.process != nullptr;
            say(QStringLiteral("ended by %1: %2 running rows end, %3 rows not run")
                    .arg(signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"))
                    .arg(running)
                    .arg(m_pending.size()));
        }
        // The rows end as signalled; a second signal ends them at once.
        for (Worker& w : m_workers)
            if (w.process && w.process->processId() > 0)
                ::kill(pid_t(w.process->processId()), again ? SIGKILL : SIGTERM);
        if (!busy())
            m_loop.quit();
    }

    // Held by reference: the settings and table must outlive the Batch, as they do in RunBatch.
    const BatchSettings& m_settings;
    const BatchTable& m_table;
    std::vector<Worker> m_workers;
    std::deque<int> m_pending;
    QList<BatchRowResult> m_results;
    BatchRecord m_record;
    QElapsedTimer m_clock;
    std::unique_ptr<QTemporaryDir> m_folder;
    QEventLoop m_loop;
    bool m_stopping = false;
    int m_done = 0;
    int m_failed = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // The handlers that were in place before watchSignals, put back by unwatchSignals.
    struct sigaction m_previous[2] {};
    BatchProgress m_progress;
};

// The value is written even when the text is not a number (then 0); only the result says whether
// it counts.
bool readCount(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

} // namespace

// Removes every occurrence, and the last one's value is returned: "--jobs 2 --jobs 4" gives "4". A
// name that wants a value but comes last is removed alone and gives an empty string; no occurrence
// gives nullopt.
std::optional<QString> TakeArgument(QStringList& args, const QString& name, bool hasValue, Qt::CaseSensitivity cs)
{
    std::optional<QString> value;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i).compare(name, cs) != 0)
            continue;
        if (hasValue && i + 1 < args.size()) {
            value = args.at(i + 1);
            args.remove(i, 2);
        } else {
            value = QString();
            args.remove(i);
        }
        --i;
    }
    return value;
}

// All three options are taken out of args before any check, so they are gone even when an error is
// returned.
bool TakeBatchOptions(QStringList& args, BatchOptions& options, QString& error)
{
    options = BatchOptions();
    const std::optional<QString> csv = TakeArgument(args, QStringLiteral("--batch"), true);
    const std::optional<QString> jobs = TakeArgument(args, QStringLiteral("--jobs"), true);
    const std::optional<QString> slice = TakeArgument(args, QStringLiteral("--slice"), true);
    if (!csv) {
        if (jobs || slice) {
            error = QStringLiteral("%1 goes with --batch ROWS.csv").arg(jobs ? "--jobs" : "--slice");
            return false;
        }
        return true;
    }
    if (csv->isEmpty()) {
        error = QStringLiteral("--batch needs a CSV file");
        return false;
    }
    options.csv = *csv;
    if (jobs && (!readCount(*jobs, options.jobs) || options.jobs < 1 || options.jobs > 64)) {
        error = QStringLiteral("--jobs needs a number from 1 to 64");
        return false;
    }
    // "2/5" gives slice 2 of 5; a plain "5" takes the slice from the scheduler's environment. More
    // than one "/" is an error.
    if (slice) {
        const QStringList parts = slice->split(QLatin1Char('/'));
        bool ok = parts.size() <= 2 && readCount(parts.last(), options.slices) && options.slices >= 1;
        if (ok && parts.size() == 2) {
            ok = readCount(parts.first(), options.slice);
        } else if (ok) {
            // The array task's index, as the scheduler gives it.
            int index = 0, first = 0, step = 1;
            if (qEnvironmentVariableIsSet("SLURM_ARRAY_TASK_ID") &&
                readCount(qEnvironmentVariable("SLURM_ARRAY_TASK_ID"), index)) {
                // --array=MIN-MAX[:STEP]: the task's place in the array.
                if ((qEnvironmentVariableIsSet("SLURM_ARRAY_TASK_MIN") &&
                     !readCount(qEnvironmentVariable("SLURM_ARRAY_TASK_MIN"), first)) ||
                    (qEnvironmentVariableIsSet("SLURM_ARRAY_TASK_STEP") &&
                     (!readCount(qEnvironmentVariable("SLURM_ARRAY_TASK_STEP"), step) || step < 1))) {
                    error = QStringLiteral("--slice: SLURM_ARRAY_TASK_MIN or SLURM_ARRAY_TASK_STEP is not a number");
                    return false;
                }
                // With --array=10-20:5, task 15 gets slice (15 - 10) / 5 = 1; without a MIN or
                // STEP variable, first is 0 and step is 1.
                options.slice = (index - first) / step;
            } else if (qEnvironmentVariableIsSet("JOB_COMPLETION_INDEX") &&
                       readCount(qEnvironmentVariable("JOB_COMPLETION_INDEX"), index)) {
                options.slice = index;
            } else {
                error = QStringLiteral("--slice %1 takes the slice from SLURM_ARRAY_TASK_ID or "
                                       "JOB_COMPLETION_INDEX, and neither is set; give --slice K/%1")
                            .arg(options.slices);
                return false;
            }
        }
        if (!ok) {
            error = QStringLiteral("--slice needs K/N (K from 0 to N - 1) or N");
            return false;
        }
        // Checked for both forms: slices are numbered from 0 to N - 1.
        if (options.slice < 0 || options.slice >= options.slices) {
            error = QStringLiteral("--slice: slice %1 of %2 does not exist (they are 0 to %3)")
                        .arg(options.slice)
                        .arg(options.slices)
                        .arg(options.slices - 1);
            return false;
        }
    }
    return true;
}

// A folder or an unreadable file fails with its own reason; a table that reads keeps only the rows
// of the chosen slice.
bool LoadBatch(const BatchOptions& options, BatchTable& table, QString& error)
{
    QFile file(options.csv);
    if (QFileInfo(options.csv).isDir() || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(options.csv, QFileInfo(options.csv).isDir() ? QStringLiteral("a folder")
                                                                                         : file.errorString());
        return false;
    }
    QString why;
    if (!ReadBatchCsv(file.readAll(), table, why)) {
        error = options.csv + QLatin1Char(' ') + why;
        return false;
    }
    table.rows = SliceRows(table.rows, options.slice, options.slices);
    return true;
}

run::Status RunBatch(const BatchSettings& settings, int jobs, const BatchTable& table)
{
    Batch batch(settings, jobs, table);
    return batch.run();
}

// The first argument is the merged report to write and the rest are the reports to merge; fewer
// than two arguments give run::UsageError, and a failed merge gives 1.
int MergeReportsCommand(const QString& program, const QStringList& args)
{
    if (args.size() < 2) {
        std::fprintf(stderr, "%s: --merge-reports needs OUT and at least one IN\n", qPrintable(program));
        return run::UsageError;
    }
    run::Status status = run::Ended;
    QString error;
    if (!MergeBatchReports(args.first(), args.mid(1), status, error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace quillo::script
