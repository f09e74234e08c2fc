/*
 * Serves one batch worker process. RunBatchWorker reads JSON row requests from standard input,
 * runs each through the given runner with one KeptBrowser, and writes "ROW STATUS" lines to the
 * answer descriptor. Before each row a ProcessState captures the current folder and environment;
 * after the row the browser context is ended and that state is put back, so rows do not see each
 * other's changes. KeptBrowser starts or connects to one Chromium on first use and reuses it
 * across rows, dropping it with its process group and profile when it breaks. The loop stops at
 * end of input, at a malformed request, at a failed answer, at a failed restore, or after a
 * signalled row.
 */
#include "batch/BatchWorker.h"

#include "browser/DevToolsBrowser.h"
#include "functions/BrowserConfig.h"
#include "runhost/HeadlessRun.h"
#include "functions/StandaloneBrowsers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quillo::script {

namespace {

// Whether a process of the group runs still (one that ended and waits to be
// reaped by whoever took it over does not).
bool groupRuns(qint64 group)
{
    // Scans each numeric /proc entry; non-numeric names give toInt 0 and are skipped. After the
    // last ')' the fields are state, ppid, pgrp, so fields.at(0) is the state and fields.at(2) the
    // process group compared with the wanted one.
    const QString wanted = QString::number(group);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold anything.
        const QStringList fields = QString::fromLatin1(stat.readAll())
                                       .section(QLatin1Char(')'), -1)
                                       .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A zombie (state Z) has ended and only waits to be reaped, so it does not count as
        // running.
        if (fields.size() > 2 && fields.at(2) == wanted && fields.at(0) != QLatin1String("Z"))
            return true;
    }
    return false;
}

} // namespace

ProcessState::ProcessState()
{
    // An open descriptor lets restore() return with fchdir even if the folder was renamed;
    // O_CLOEXEC keeps it out of processes a row starts. The path is the fallback when the open
    // failed.
    m_folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_folderPath = QDir::currentPath();
    // Copies every NAME=VALUE entry of the environment as it stands at construction.
    for (char** entry = environ; *entry; ++entry)
        m_environment << QByteArray(*entry);
}

ProcessState::~ProcessState()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

bool ProcessState::restore(QString* error) const
{
    // The saved environment as a name-to-value map; entries without '=' or starting with it are
    // left out.
    QHash<QByteArray, QByteArray> wanted;
    for (const QByteArray& entry : m_environment) {
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0)
            wanted.insert(entry.left(eq), entry.mid(eq + 1));
    }
    // The current environment is copied first, because unsetting variables while walking environ
    // would change the array under the loop.
    QList<QByteArray> now;
    for (char** entry = environ; *entry; ++entry)
        now << QByteArray(*entry);
    for (const QByteArray& entry : std::as_const(now)) {
        const qsizetype eq = entry.indexOf('=');
        const QByteArray name = eq > 0 ? entry.left(eq) : entry;
        // Every variable the row added is removed.
        if (!wanted.contains(name))
            qunsetenv(name.constData());
    }
    // Only missing or changed variables are set again; a row that changed PATH gets the saved PATH
    // back, untouched ones are left alone.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (!qEnvironmentVariableIsSet(it.key().constData()) || qgetenv(it.key().constData()) != it.value())
            qputenv(it.key().constData(), it.value());
    // Returns by descriptor when one was opened, else by path; errno then describes the call that
    // failed.
    if ((m_folder >= 0 && ::fchdir(m_folder) == 0) || (m_folder < 0 && QDir::setCurrent(m_folderPath)))
        return true;
    if (error)
        *error = QStringLiteral("the folder %1 cannot be entered again: %2")
                     .arg(m_folderPath, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// Compact JSON has no line break, e.g. {"row":4,"report":"r.json","arguments":[...]}, so one
// request fits the one-line-per-request reading in readRequest.
QByteArray BatchWorkerRequest(const BatchWorkerRow& row)
{
    const QJsonObject o {
        {"row", row.row}, {"report", row.report}, {"arguments", QJsonArray::fromStringList(row.arguments)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool ReadBatchWorkerRequest(const QByteArray& line, BatchWorkerRow& row)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // All three fields must exist with the right JSON type, or the line is no request.
    if (!o.value("row").isDouble() || !o.value("report").isString() || !o.value("arguments").isArray())
        return false;
    row.row = o.value("row").toInt();
    row.report = o.value("report").toString();
    // Cleared first so a reused row does not keep earlier arguments; a non-string element fails
    // the whole request and leaves row partly filled.
    row.arguments.clear();
    for (const QJsonValue& v : o.value("arguments").toArray()) {
        if (!v.isString())
            return false;
        row.arguments << v.toString();
    }
    return true;
}

KeptBrowser::KeptBrowser(QString browserUrl) : m_browserUrl(std::move(browserUrl)) { }

KeptBrowser::~KeptBrowser()
{
    stop();
}

browser::DevToolsBrowser* KeptBrowser::forRow(QString* error)
{
    // Set even when this call fails, so endRow still runs and stop() clears what is left.
    m_inRow = true;
    // A browser whose connection dropped since the last row is torn down, so a new one is started
    // below.
    if (m_browser && !m_browser->isConnected())
        stop();
    if (!m_browser) {
        // With an endpoint URL the worker connects to that running browser; otherwise it launches
        // its own with a new temporary profile under the run profiles folder.
        if (!m_browserUrl.isEmpty()) {
            m_browser = browser::DevToolsBrowser::connectToEndpoint(QUrl(m_browserUrl), error);
        } else {
            m_profile = std::make_unique<QTemporaryDir>(RunProfilesDir() + QStringLiteral("/kept-XXXXXX"));
            if (!m_profile->isValid()) {
                *error = QStringLiteral("no profile folder for the browser: %1").arg(m_profile->errorString());
                m_profile.reset();
                return nullptr;
            }
            m_browser = browser::DevToolsBrowser::launch(UnattendedChromiumConfig(m_profile->path()), error);
        }
        // stop() also drops the profile, so the next row starts from scratch.
        if (!m_browser) {
            stop();
            return nullptr;
        }
    }
    // Each row needs a new context; when none can be made, the whole browser is dropped.
    if (!m_browser->useNewContext(error)) {
        stop();
        return nullptr;
    }
    return m_browser.get();
}

void KeptBrowser::endRow()
{
    // Does nothing unless forRow was called since the last endRow, so it can be called after every
    // row.
    if (!m_inRow)
        return;
    m_inRow = false;
    if (m_browser && m_browser->isConnected()) {
        m_browser->endContext();
        m_browser->prepareContext(); // for the next row, meanwhile
    } else {
        stop();
    }
}

void KeptBrowser::stop()
{
    if (m_browser) {
        const browser::ChromiumProcess* process = m_browser->process();
        const qint64 group = process ? process->processId() : 0; // it leads a process group of its own
        m_browser->close();
        m_browser.reset();
        // Its helpers (the network service among them) may outlive it and
        // write into the profile after it went: they end before it goes.
        if (group > 0 && ::kill(-pid_t(group), SIGKILL) == 0) {
            // Waits up to 5 seconds, polling every 10 ms, until no live process of the group is
            // left, so the profile is removed only after its writers are gone.
            QElapsedTimer clock;
            clock.start();
            while (groupRuns(group) && clock.elapsed() < 5000)
                ::usleep(10000);
        }
    }
    // The temporary profile goes last, after the browser and its group; with an endpoint URL there
    // is none.
    m_profile.reset();
}

namespace {

// One request line from standard input; false at its end.
bool readRequest(QByteArray& line)
{
    // getline allocates the buffer itself and is retried when a signal interrupted it before end
    // of file; a whitespace-only line trims to empty but still returns true, and the caller skips
    // it.
    line.clear();
    char* buffer = nullptr;
    size_t size = 0;
    ssize_t n;
    do
        n = ::getline(&buffer, &size, stdin);
    while (n < 0 && errno == EINTR && !std::feof(stdin));
    if (n > 0)
        line = QByteArray(buffer, n).trimmed();
    std::free(buffer);
    return n > 0;
}

// Writes e.g. "4 0\n", looping over partial writes and retrying on EINTR; false when writing
// fails, as when the batch closed the pipe, since SIGPIPE is ignored.
bool answer(int fd, int row, int status)
{
    const QByteArray text = QByteArray::number(row) + ' ' + QByteArray::number(status) + '\n';
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

int RunBatchWorker(int replyFd, const QString& browserUrl, const BatchRowRunner& runRow)
{
    // Nothing this process starts holds the batch's answer pipe; a batch that
    // went makes writes fail rather than end the worker before its browsers.
    ::fcntl(replyFd, F_SETFD, FD_CLOEXEC);
    ::signal(SIGPIPE, SIG_IGN);
    // One browser serves all of this worker's rows and is destroyed before returning.
    auto kept = std::make_unique<KeptBrowser>(browserUrl);
    SetRunPagesInProfilesOfTheirOwn(true);
    QByteArray line;
    BatchWorkerRow row;
    // Ended is the status when standard input simply runs out.
    int status = run::Ended;
    while (readRequest(line)) {
        if (line.isEmpty())
            continue;
        // A malformed request ends the worker with UsageError; the rows before it were already
        // answered.
        if (!ReadBatchWorkerRequest(line, row)) {
            std::fprintf(stderr, "batch worker: not a row: %s\n", line.left(200).constData());
            status = run::UsageError;
            break;
        }
        // Captured before the row and restored after its browser context ends, so the next row
        // finds the folder and environment this row found.
        const ProcessState before;
        const run::Status rowStatus = runRow(row, *kept);
        kept->endRow();
        QString error;
        const bool restored = before.restore(&error);
        if (!restored)
            std::fprintf(stderr, "batch worker: %s\n", qPrintable(error));
        // Flushed before the answer so the row's output is out before the batch learns the row
        // ended.
        std::fflush(stdout);
        std::fflush(stderr);
        // A failed answer means the batch is gone, so no more rows are run.
        if (!answer(replyFd, row.row, rowStatus))
            break;
        if (!restored) {
            // The next row would not start as in a process of its own: a fresh worker takes it.
            status = run::CannotRun;
            break;
        }
        // A signalled row ends the worker, which passes the status on as its own.
        if (rowStatus == run::Signalled) {
            status = run::Signalled;
            break;
        }
    }
    // The browser and profile go first so the run profiles folder is empty; rmdir only removes an
    // empty folder.
    kept.reset();
    QDir().rmdir(RunProfilesDir()); // the run folder of this process, now empty
    return status;
}

bool TakeBatchWorkerOption(QStringList& args, int& replyFd, QString& error)
{
    // replyFd stays -1 whenever the option is absent or wrong.
    replyFd = -1;
    const qsizetype at = args.indexOf(QStringLiteral("--batch-worker"));
    if (at < 0)
        return true;
    bool ok = false;
    replyFd = args.value(at + 1).toInt(&ok);
    // The value must be a number of at least 3, past the standard streams, and open here as
    // checked by F_GETFD; "--batch-worker 7" passes when 7 is open.
    if (!ok || replyFd < 3 || ::fcntl(replyFd, F_GETFD) < 0) {
        error = QStringLiteral("--batch-worker needs the descriptor that takes the answers");
        replyFd = -1;
        return false;
    }
    // The option and its value go together, then every --batch-pictures.
    args.remove(at, 2);
    args.removeAll(QStringLiteral("--batch-pictures"));
    return true;
}

} // namespace quillo::script
