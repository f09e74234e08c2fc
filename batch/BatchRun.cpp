/*
 * Runs a batch table's rows in parallel worker processes of this same program, and collects one
 * result per row into a report. A Batch queues the row indexes and hands each idle Worker the next
 * one as a request line on the worker's standard input. It learns that the row ended from a "ROW
 * CODE" line on a separate reply pipe, or else from the worker's exit. Each finished row reads its
 * JSON report from a temporary folder, keeps any failure picture, prints a line and schedules
 * startRows again; a worker is retired after an overrun or after kRowsPerWorker rows. SIGINT and
 * SIGTERM reach the event loop through a self-pipe, and the free functions parse --batch, --jobs
 * and --slice, load and slice the CSV, and run the merge command.
 */
#include "batch/BatchRun.h"

#include "platform/AtomicFile.h"

#include "batch/BatchReport.h"
#include "batch/BatchWorker.h"
#include "functions/BrowserConfig.h"
#include "platform/ConsoleOutput.h"
#include "functions/StandaloneBrowsers.h"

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
#include <cstring>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillo::script {

namespace {

// A row's process may take this long past its own time-out to end.
constexpr int kOverrunGraceMs = 30000;
// A row's output kept for its report when the row wrote none.
constexpr qsizetype kKeptOutput = 16 * 1024;
// What the processes a worker left may take to end before they are killed.
constexpr int kOrphanGraceMs = 5000;
// Where a worker answers.
constexpr int kWorkerReplyFd = 3;
// Rows a worker runs before a fresh one takes over (what a long batch's engine
// gathers stays bounded).
constexpr int kRowsPerWorker = 100;

// The self-pipe from onBatchSignal to the event loop: [0] is the read end a QSocketNotifier
// watches, [1] the write end the handler writes to; both are -1 while signals are not watched.
int g_batchSignalPipe[2] = {-1, -1};

// Runs as a signal handler, so it only writes the signal number as one byte and restores errno for
// the interrupted code. The write end is non-blocking, so a full pipe drops the byte instead of
// hanging the handler.
void onBatchSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_batchSignalPipe[1], &byte, 1);
    errno = saved;
}

// Whole seconds for the progress line: 45 gives "45 s", 125 gives "2 min 5 s", 3725 gives "1 h 2
// min" (past an hour the seconds are dropped).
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
    // Active only when stderr is a terminal whose TERM is not "dumb"; only then is it registered
    // with SetKeptLine, whose hide and show it overrides.
    BatchProgress()
    {
        m_active = ::isatty(STDERR_FILENO) == 1 && qEnvironmentVariable("TERM") != QLatin1String("dumb");
        if (m_active)
            SetKeptLine(this);
    }
    ~BatchProgress() override { stop(); }
    // Clears the line and unregisters it; a second call does nothing because m_active is already
    // false.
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
        // Carriage return, then erase to the end of line, so the next output starts on a blank
        // line.
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_shown = false;
    }
    void show() override
    {
        if (!m_active)
            return;
        // stdout is flushed first, so its pending text is printed before the line is drawn.
        std::fflush(stdout);
        winsize size {};
        // The terminal's width, or 80 when the query fails or reports 10 columns or fewer.
        const int width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 10 ? size.ws_col : 80;
        QString t = m_text;
        // Longer text is cut so the line never wraps: at width 80 it becomes 76 characters plus
        // "...", 79 in all.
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

// m_results[i] and m_table.rows[i] describe the same row. The lambdas capture Worker by reference,
// so m_workers is sized once in the constructor and never resized.
class Batch : public QObject {
public:
    // Queues every row's index in CSV order, with a result that says "not run" until the row
    // starts; a jobs value below 1 still gives one worker.
    Batch(const BatchSettings& settings, int jobs, const BatchTable& table)
        : m_settings(settings), m_table(table), m_workers(size_t(std::max(1, jobs)))
    {
        for (const BatchRow& row : table.rows)
            m_pending.push_back(int(m_results.size())), m_results.append(resultFor(row));
        for (size_t i = 0; i < m_workers.size(); ++i)
            m_workers[i].index = int(i) + 1;
    }

    // Runs until every row has ended or the batch is stopped, then removes what workers left,
    // counts outcomes and writes the report; returns BatchStatus, or CannotRun when setup or the
    // report fails.
    run::Status run()
    {
        m_record.name = m_settings.scriptName;
        m_record.started = QDateTime::currentDateTimeUtc();
        m_clock.start();
        // Holds each row's row-N.json report only while the batch runs; resetting it below removes
        // the folder.
        m_folder = std::make_unique<QTemporaryDir>(RunProfilesDir() + QStringLiteral("/batch-XXXXXX"));
        if (!m_folder->isValid()) {
            say(QStringLiteral("no folder for the rows' reports: %1").arg(m_folder->errorString()));
            return run::CannotRun;
        }
        // What a worker leaves behind when it ends (its engine's helper
        // processes) comes to this process, which sees it end.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        watchSignals();
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [this] { showProgress(); });
        tick.start(1000);
        say(QStringLiteral("%1 rows, %2 at a time").arg(m_table.rows.size()).arg(m_workers.size()));
        // The first rows start from inside m_loop, so their replies and finished signals are
        // handled by that loop.
        QTimer::singleShot(0, this, [this] { startRows(); });
        // exec is repeated while busy(), so a quit that arrives while some worker process still
        // exists does not end the batch early.
        do
            m_loop.exec();
        while (busy());
        tick.stop();
        // Runs only after the loop, once no worker or retiring process remains.
        endOrphans();
        unwatchSignals();
        m_progress.stop();
        m_folder.reset();
        // What a worker that was killed left of its browsers.
        for (const qint64 pid : std::as_const(m_workerPids))
            QDir(RunProfilesRoot() + QLatin1Char('/') + QString::number(pid)).removeRecursively();
        // rmdir removes the profiles folder only if it is empty.
        QDir().rmdir(RunProfilesDir());

        m_record.seconds = m_clock.elapsed() / 1000.0;
        m_record.rows = m_results;
        int passed = 0, failed = 0, notRun = 0;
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
                // An unwritable report turns a passed batch into CannotRun; a batch that already
                // failed keeps its own status.
                if (status == run::Ended)
                    status = run::CannotRun;
            }
        }
        return status;
    }

private:
    // A worker process of the program (BatchWorker.h) and the row it runs.
    struct Worker {
        // Numbered from 1; stored in each row result as its worker.
        int index = 0;
        QProcess* process = nullptr;
        // Read end of the reply pipe; the worker writes to it on kWorkerReplyFd.
        int replyFd = -1;
        QSocketNotifier* replies = nullptr;
        // Bytes read but not yet ending in a newline; a partial answer waits here for the rest.
        QByteArray replyText;
        // Rows answered by the current process; reaching kRowsPerWorker retires it.
        int rowsDone = 0; // by this process
        int result = -1;  // index into m_results of the row it runs, -1 when idle
        // The tail of the worker's merged stdout and stderr while the row runs.
        QByteArray output;
        QElapsedTimer clock;
        // Created on the first row and reused for every later one.
        QTimer* overrun = nullptr;
        // Set when the overrun timer fired for the current row; the row then ends as TimedOut.
        bool overran = false;
    };

    static BatchRowResult resultFor(const BatchRow& row)
    {
        BatchRowResult r;
        r.row = row.number;
        r.line = row.line;
        r.label = row.label();
        return r;
    }

    void say(const QString& text) { PrintLine(m_settings.program + QStringLiteral(": ") + text); }

    // Once every worker has ended: the processes they left end too (at once
    // after a few seconds), so that nothing of the batch outlives it.
    static void endOrphans()
    {
        // Polls until no child is left, killing the leftovers once after kOrphanGraceMs.
        QElapsedTimer clock;
        clock.start();
        bool killed = false;
        for (;;) {
            // waitpid(-1) reaps any child, including adopted ones. A positive pid loops again at
            // once, 0 means children remain but none has ended, and an error other than EINTR (no
            // children) ends the wait.
            const pid_t ended = ::waitpid(-1, nullptr, WNOHANG);
            if (ended > 0)
                continue;
            if (ended < 0 && errno == EINTR)
                continue;
            if (ended < 0)
                return; // none left
            // Done at most once: kills every process whose parent, read from /proc, is this
            // process.
            if (!killed && clock.elapsed() > kOrphanGraceMs) {
                killed = true;
                const QString self = QString::number(::getpid());
                for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
                    // Text after the last ')' skips the command name, which may hold spaces. " S
                    // 1234 ..." split on spaces gives "", "S", "1234", so section 2 is the parent
                    // pid.
                    if (pid.toInt() > 0 && stat.open(QIODevice::ReadOnly) &&
                        QString::fromLatin1(stat.readAll())
                                .section(QLatin1Char(')'), -1)
                                .section(QLatin1Char(' '), 2, 2) == self)
                        ::kill(pid_t(pid.toInt()), SIGKILL);
                }
            }
            ::usleep(10000);
        }
    }

    // True while any worker owns a process or a retired one has not yet finished.
    bool busy() const
    {
        for (const Worker& w : m_workers)
            if (w.process)
                return true;
        return m_retiring > 0;
    }

    // Counts workers holding a row.
    int running() const
    {
        int n = 0;
        for (const Worker& w : m_workers)
            n += w.result >= 0;
        return n;
    }

    void showProgress()
    {
        const int done = m_done, failed = m_failed;
        QString text = QStringLiteral("rows %1/%2 done, %3 failed, %4 running")
                           .arg(done)
                           .arg(m_results.size())
                           .arg(failed)
                           .arg(running());
        // The estimate is elapsed time per done row times rows left: 120 s for 40 of 100 rows is 3
        // s per row times 60, "3 min 0 s". It is dropped once stopping, since the queued rows will
        // not run.
        if (done > 0 && !m_stopping) {
            const double perRow = m_clock.elapsed() / 1000.0 / done;
            const qint64 left = qint64(perRow * double(m_results.size() - done));
            text += QStringLiteral(", about %1 left").arg(duration(left));
        }
        m_progress.set(text);
    }

    // Gives each idle worker the next queued row, or retires it when stopping or when the queue is
    // empty; quits the loop once nothing is busy.
    void startRows()
    {
        for (Worker& w : m_workers) {
            if (w.result >= 0)
                continue;
            if (m_stopping || m_pending.empty()) {
                retire(w); // nothing more for it
                continue;
            }
            const int next = m_pending.front();
            m_pending.pop_front();
            startRow(w, next);
        }
        if (!busy())
            m_loop.quit();
    }

    // Named by the row's CSV number, not by its index in m_results.
    QString reportOf(int row) const { return m_folder->filePath(QStringLiteral("row-%1.json").arg(row)); }

    // The picture a failed row's process wrote beside its report goes beside
    // the batch's report, under a name of the row's, and the row names it there.
    void keepFailurePicture(BatchRowResult& r)
    {
        // The entry is removed first, so the row's report names the picture only if it is kept.
        const QString written = r.run.value(QLatin1String("failurePicture")).toString();
        if (written.isEmpty())
            return;
        r.run.remove(QLatin1String("failurePicture"));
        QFile picture(written);
        // Without a batch report there is nowhere to keep it, so the picture is only deleted.
        if (m_settings.reportPath.isEmpty() || !picture.open(QIODevice::ReadOnly)) {
            picture.remove();
            return;
        }
        const QString kept = BatchFailurePicturePath(m_settings.reportPath, r.row);
        try {
            // Written in one piece with owner-only permissions; a FileError leaves a message on
            // the row instead of the picture's name.
            replaceFileAtomically(kept, picture.readAll(), 0600);
            r.run.insert(QStringLiteral("failurePicture"), kept);
        } catch (const FileError& e) {
            r.messages << m_settings.program + QStringLiteral(": the picture %1 could not be written: %2")
                                                   .arg(kept, QString::fromUtf8(e.what()));
        }
        // The worker's copy is deleted in every case once read.
        picture.remove();
    }

    // The row's command line: the batch's, with the row's /PARAM1../PARAM10.
    QStringList argumentsFor(const BatchRow& row) const
    {
        // Every /PARAMn that the row sets is removed from the shared arguments, in any case and
        // with its value, then appended with the row's value. With shared "/PARAM1 x /PARAM2 y"
        // and a row that sets only PARAM1 to "a", the result is "/PARAM2 y /PARAM1 a".
        QStringList shared = m_settings.arguments;
        for (int n = 1; n <= 10; ++n)
            if (row.hasParam(n))
                TakeArgument(shared, QStringLiteral("/PARAM%1").arg(n), true, Qt::CaseInsensitive);
        for (int n = 1; n <= 10; ++n)
            if (row.hasParam(n))
                shared << QStringLiteral("/PARAM%1").arg(n) << row.params[size_t(n)];
        return shared;
    }

    // The worker's own command line: the batch's, the time-out, the answer
    // descriptor and where the password and the stand-alone browser come from.
    QStringList workerArguments() const
    {
        // The reply descriptor's number goes on the command line; the password itself is written
        // to standard input after the start.
        QStringList args {QStringLiteral("--batch-worker"), QString::number(kWorkerReplyFd),
                          QStringLiteral("--timeout"), QString::number(m_settings.timeoutSeconds)};
        if (m_settings.password)
            args << QStringLiteral("--password-stdin");
        if (m_settings.standAlone && !m_settings.browserUrl.isEmpty())
            args << QStringLiteral("--browser-url") << m_settings.browserUrl;
        // A failed row's picture of the embedded page goes beside the batch's report.
        if (!m_settings.standAlone && !m_settings.reportPath.isEmpty())
            args << QStringLiteral("--batch-pictures");
        // The batch's own arguments come last, after the worker options.
        return args + m_settings.arguments;
    }

    // Starts a worker process with the reply pipe on kWorkerReplyFd, stdin for requests and a
    // merged output channel; false with the reason when the pipe or the start fails.
    bool startWorker(Worker& w, QString& error)
    {
        int fds[2] = {-1, -1};
        // Both ends close on exec, so other children do not inherit them.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // Above the standard descriptors, so that placing it on its own never overlaps.
        const int childEnd = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
        ::close(fds[1]);
        auto* p = new QProcess(this);
        p->setProcessChannelMode(QProcess::MergedChannels);
        const pid_t parent = ::getpid();
        // Runs in the child between fork and exec.
        p->setChildProcessModifier([parent, childEnd] {
            // A worker ends with the batch, also when the batch is killed.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Checking the parent after prctl catches a batch that died before the death signal
            // was armed.
            if (::getppid() != parent || ::dup2(childEnd, kWorkerReplyFd) != kWorkerReplyFd)
                ::_exit(run::Signalled);
        });
        p->start(m_settings.executable, workerArguments());
        ::close(childEnd);
        if (!p->waitForStarted()) {
            error = p->errorString();
            ::close(fds[0]);
            delete p;
            return false;
        }
        // Every worker pid is kept so that its browser profiles folder can be removed after the
        // batch.
        m_workerPids << p->processId();
        w.process = p;
        w.rowsDone = 0;
        w.replyFd = fds[0];
        w.replyText.clear();
        ::fcntl(w.replyFd, F_SETFL, ::fcntl(w.replyFd, F_GETFL) | O_NONBLOCK);
        // Parented to the process, so it goes with it; the lambdas capture w by reference.
        w.replies = new QSocketNotifier(w.replyFd, QSocketNotifier::Read, p);
        connect(w.replies, &QSocketNotifier::activated, this, [this, &w] { readReplies(w); });
        connect(p, &QProcess::readyRead, this, [&w, p] {
            w.output += p->readAll();
            // Past 32 KiB the buffer is cut to its last 16 KiB, so it always holds the most recent
            // 16 to 32 KiB.
            if (w.output.size() > 2 * kKeptOutput)
                w.output = w.output.right(kKeptOutput);
        });
        connect(p, &QProcess::finished, this, [this, &w] { workerGone(w); });
        // Written before any row's request, so the password is the first line the worker reads.
        if (m_settings.password)
            p->write((*m_settings.password + QLatin1Char('\n')).toUtf8());
        return true;
    }

    // Marks the row as run and starts its clock, starting a worker process first if the slot has
    // none.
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
        if (!w.process) {
            QString error;
            if (!startWorker(w, error)) {
                // A worker that cannot start fails only this row; finishRow is called without a
                // status, so this CannotRun stands and the next startRows tries a fresh process.
                r.status = run::CannotRun;
                r.messages << m_settings.program + QStringLiteral(": ") + error;
                finishRow(w);
                return;
            }
        }
        // Removes a stale report of the same row number, so that finishRow cannot read it as this
        // run's report.
        QFile::remove(reportOf(row.number));
        w.process->write(BatchWorkerRequest({row.number, reportOf(row.number), argumentsFor(row)}) + '\n');
        // The timer is created once per worker and reused.
        if (!w.overrun) {
            w.overrun = new QTimer(this);
            w.overrun->setSingleShot(true);
            connect(w.overrun, &QTimer::timeout, this, [&w] {
                // The row's process did not end within its time-out and the grace:
                // it ends, and the next row gets another.
                if (!w.process || w.result < 0)
                    return;
                w.overran = true;
                QProcess* p = w.process;
                p->terminate();
                // Killed if it is still running 10 s after terminate; the timer's context is p, so
                // it never fires after p is deleted.
                QTimer::singleShot(10000, p, [p] { p->kill(); });
            });
        }
        // Fires after the row's time-out plus the grace: a 60 s time-out gives 90 s.
        w.overrun->start(m_settings.timeoutSeconds * 1000 + kOverrunGraceMs);
    }

    // Drains the reply pipe and ends the current row for each complete "ROW CODE" line.
    void readReplies(Worker& w)
    {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(w.replyFd, buffer, sizeof buffer);
            if (n > 0) {
                w.replyText.append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // At end of file the notifier is disabled; otherwise it would keep firing on the
            // closed pipe.
            if (n == 0 && w.replies)
                w.replies->setEnabled(false); // the worker went; finished says the rest
            break;
        }
        qsizetype end;
        while ((end = w.replyText.indexOf('\n')) >= 0) {
            // A line for another row, an unreadable line or one that arrives while no row runs is
            // dropped.
            const QList<QByteArray> words = w.replyText.left(end).split(' ');
            w.replyText.remove(0, end + 1);
            bool rowOk = false, statusOk = false;
            const int row = words.value(0).toInt(&rowOk);
            const int code = words.value(1).toInt(&statusOk);
            if (w.result < 0 || !rowOk || !statusOk || row != m_results[w.result].row)
                continue;
            // What the row printed before it answered.
            if (w.process) {
                // Collects the output already printed, so it belongs to this row and not to the
                // next.
                w.process->waitForReadyRead(0);
                w.output += w.process->readAll();
            }
            ++w.rowsDone;
            // A code outside Ended to Signalled counts as CannotRun.
            finishRow(w, code >= run::Ended && code <= run::Signalled ? run::Status(code) : run::CannotRun);
        }
    }

    // The worker went: its row, when it had one, ends with it.
    void workerGone(Worker& w)
    {
        QProcess* p = w.process;
        if (!p)
            return;
        // An answer written just before the exit finishes the row normally, so w.result is then
        // negative.
        readReplies(w);
        if (w.result >= 0) {
            w.output += p->readAll();
            BatchRowResult& r = m_results[w.result];
            const bool normal = p->exitStatus() == QProcess::NormalExit;
            std::optional<run::Status> status;
            if (w.overran) {
                status = run::TimedOut;
                r.messages << m_settings.program +
                                  QStringLiteral(": the row's process did not end within %1 s and was ended")
                                      .arg(m_settings.timeoutSeconds + kOverrunGraceMs / 1000);
            } else if (normal) {
                const int code = p->exitCode();
                // The worker never answered, so exit code 0 counts as CannotRun, and so does any
                // code outside the status range.
                status = code > run::Ended && code <= run::Signalled ? run::Status(code) : run::CannotRun;
                r.messages << m_settings.program + QStringLiteral(": the row's process ended before the row did");
            } else {
                // A crash while stopping is taken as the signal's doing; otherwise the row could
                // not run.
                status = m_stopping ? run::Signalled : run::CannotRun;
                r.messages << m_settings.program + QStringLiteral(": the row's process ended abnormally");
            }
            dropProcess(w);
            finishRow(w, status);
            return;
        }
        dropProcess(w);
        // An idle worker's end frees its slot; startRows then retires it or starts a fresh process
        // on the next row.
        QTimer::singleShot(0, this, [this] { startRows(); });
    }

    // Releases the worker's process, notifier, pipe and timer, leaving the slot without a process.
    void dropProcess(Worker& w)
    {
        delete std::exchange(w.replies, nullptr);
        if (w.replyFd >= 0)
            ::close(std::exchange(w.replyFd, -1));
        if (w.overrun)
            w.overrun->stop();
        if (QProcess* p = std::exchange(w.process, nullptr)) {
            // Disconnected before deleteLater, so a late finished signal cannot re-enter
            // workerGone.
            p->disconnect(this);
            p->deleteLater();
        }
    }

    // An idle worker gets no more rows: it ends once its standard input does.
    // The batch waits for it to end (and so for its browsers).
    void retire(Worker& w)
    {
        // The slot is freed at once, so the next row starts a fresh process while this one ends in
        // the background; m_retiring counts these until they finish.
        if (!w.process)
            return;
        QProcess* p = std::exchange(w.process, nullptr);
        delete std::exchange(w.replies, nullptr);
        ::close(std::exchange(w.replyFd, -1));
        p->disconnect(this);
        ++m_retiring;
        connect(p, &QProcess::finished, this, [this, p] {
            p->deleteLater();
            if (--m_retiring == 0 && !busy())
                m_loop.quit();
        });
        // After a second signal a retiring process is killed instead of waiting for it.
        if (m_stopping && m_signals > 1)
            p->kill();
        // End of file on the worker's stdin is its cue to end.
        p->closeWriteChannel();
    }

    // Records the row's time, status, report and messages, prints its line and schedules more
    // rows. Without a status, the one the caller set is kept and no report is read.
    void finishRow(Worker& w, std::optional<run::Status> status = std::nullopt)
    {
        BatchRowResult& r = m_results[w.result];
        // At least 1 ms, so that a row never shows 0 s.
        r.seconds = std::max(0.001, w.clock.elapsed() / 1000.0);
        if (w.overrun)
            w.overrun->stop();
        if (status) {
            r.status = *status;
            // An overrun always ends as TimedOut, whatever the answer said.
            if (w.overran) {
                r.status = run::TimedOut;
                r.messages << m_settings.program +
                                  QStringLiteral(": the row's process did not end within %1 s and was ended")
                                      .arg(m_settings.timeoutSeconds + kOverrunGraceMs / 1000);
            }
            QFile report(reportOf(r.row));
            if (report.open(QIODevice::ReadOnly))
                r.run = QJsonDocument::fromJson(report.readAll()).object();
            report.remove();
            keepFailurePicture(r);
            // Only then is the output tail split into the row's messages.
            if (r.run.isEmpty()) {
                // No report of its own: what it printed says why.
                const QString text = QString::fromUtf8(w.output.right(kKeptOutput)).trimmed();
                if (!text.isEmpty())
                    r.messages << text.split(QLatin1Char('\n'));
            }
        }
        w.result = -1;
        w.output.clear();
        // A worker that overran, or has done its share, makes way for a fresh one.
        if (w.process && (w.overran || w.rowsDone >= kRowsPerWorker))
            retire(w);
        QString line = QStringLiteral("%1: %2 in %3 s").arg(r.name(), r.outcome()).arg(r.seconds, 0, 'f', 2);
        if (r.status != run::Ended) {
            // The report's own failure text comes first; otherwise the batch's last message about
            // the row.
            const QString failure = r.run.value(QLatin1String("failure")).toString();
            if (!failure.isEmpty())
                line += QStringLiteral(": ") + failure;
            else if (!r.messages.isEmpty())
                line += QStringLiteral(": ") + r.messages.last();
        }
        say(line);
        ++m_done;
        m_failed += r.status != run::Ended;
        showProgress();
        // Not from inside the answer that ended it (or the start that failed).
        QTimer::singleShot(0, this, [this] { startRows(); });
    }

    // If the pipe cannot be made, SIGINT and SIGTERM keep their previous handling.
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
        // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &m_previous[0]);
        ::sigaction(SIGTERM, &action, &m_previous[1]);
    }

    // Handlers are restored before the pipe closes, so the handler never writes to a closed
    // descriptor.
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

    // The first signal sends SIGTERM to workers with a running row and stops the queue; each later
    // one sends SIGKILL instead.
    void onSignal(int signal)
    {
        const bool again = m_stopping;
        m_stopping = true;
        ++m_signals;
        if (!again)
            say(QStringLiteral("ended by %1: %2 running rows end, %3 rows not run")
                    .arg(signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"))
                    .arg(running())
                    .arg(m_pending.size()));
        // The rows end as signalled; a second signal ends them at once.
        for (Worker& w : m_workers)
            if (w.process && w.result >= 0 && w.process->processId() > 0)
                ::kill(pid_t(w.process->processId()), again ? SIGKILL : SIGTERM);
        // With m_stopping set, startRows retires every idle worker instead of giving it a row.
        startRows(); // the idle workers end
    }

    // A reference: the settings and the table must outlive the Batch, as they do in RunBatch.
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
    // Signals received; more than one makes retire kill.
    int m_signals = 0;
    int m_done = 0;
    int m_failed = 0;
    int m_retiring = 0;
    QList<qint64> m_workerPids;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[2] {};
    BatchProgress m_progress;
};

// false for empty or non-numeric text, and value is then 0.
bool readCount(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

} // namespace

// Removes every occurrence of name, and its value when hasValue, and returns the last one's value.
// It gives nullopt when absent, and an empty string for a trailing name with no value:
// ["--jobs","2","x","--jobs","4"] returns "4" and leaves ["x"].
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
        // The next element has moved to index i and must be checked too.
        --i;
    }
    return value;
}

// Removes --batch, --jobs and --slice from args even on error. Without --batch, the other two are
// an error; an empty --batch is an error.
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
    if (slice) {
        const QStringList parts = slice->split(QLatin1Char('/'));
        // More than one '/' (such as "1/2/3") or an N below 1 fails.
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
                // With SLURM_ARRAY_TASK_ID 7, MIN 1 and STEP 2 the slice is (7 - 1) / 2 = 3; MIN
                // defaults to 0 and STEP to 1.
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
        // The slice is checked however it was obtained: 3 with N 3 does not exist.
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

bool LoadBatch(const BatchOptions& options, BatchTable& table, QString& error)
{
    QFile file(options.csv);
    // A folder is named as such, since opening it gives no useful reason.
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
    // Keeps only the rows of slice options.slice out of options.slices.
    table.rows = SliceRows(table.rows, options.slice, options.slices);
    return true;
}

run::Status RunBatch(const BatchSettings& settings, int jobs, const BatchTable& table)
{
    Batch batch(settings, jobs, table);
    return batch.run();
}

// args is OUT then one or more IN; returns 0 when the merge succeeds, 1 with the reason printed,
// and UsageError for fewer than two arguments.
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
