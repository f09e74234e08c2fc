// A batch's worker: a process of the program (its --batch-worker mode) that runs
// row after row as the batch hands them over, so that a row pays for its run and
// not for the program's start, the embedded browser engine's start or a
// stand-alone browser's start. Each row still has what a process of its own
// would give it: its command line, its own browser profile (cookies, storage,
// cache) or browser context, its own run host, time-out, report and status.
//
// The batch writes one request a line on the worker's standard input (after the
// password line of --password-stdin): a JSON object with the row's number, its
// report file and its command line. The worker runs the row, writes the report,
// and answers "ROW STATUS\n" on the descriptor --batch-worker names. It ends when
// its standard input ends, and after a row a signal ended.
#pragma once

#include "runhost/RunReport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace quillo::browser {
class DevToolsBrowser;
}

namespace quillo::script {

// One row for a worker.
struct BatchWorkerRow {
    int row = 0;
    QString report;
    QStringList arguments; // the row's whole command line
};

// The request line for a row (no line break in it) and its reading; false when
// the line is no request.
QByteArray BatchWorkerRequest(const BatchWorkerRow& row);
bool ReadBatchWorkerRequest(const QByteArray& line, BatchWorkerRow& row);

// What a row may change for the whole process and the next row in the same
// worker must not see: the current folder and the environment. Taken when
// made, put back by restore().
class ProcessState {
public:
    ProcessState();
    ~ProcessState();
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

    // False with error when the folder could not be entered again.
    bool restore(QString* error = nullptr) const;

private:
    int m_folder = -1; // the current folder, open: found again even if renamed
    QString m_folderPath;
    QList<QByteArray> m_environment; // NAME=VALUE
};

// The stand-alone browser a worker keeps for its rows: a headless Chromium it
// starts on first use (DevTools on a pipe only this process holds, a profile
// of its own) or the running one --browser-url names. Each row gets a new
// browser context in it, which goes with the row.
class KeptBrowser {
public:
    explicit KeptBrowser(QString browserUrl);
    // Ends the browser it started, its helper processes and its profile.
    ~KeptBrowser();
    KeptBrowser(const KeptBrowser&) = delete;
    KeptBrowser& operator=(const KeptBrowser&) = delete;

    // The browser, with a new context for the row; null with error when it
    // cannot be started or reached. Needs the session's settings (the program).
    browser::DevToolsBrowser* forRow(QString* error);
    // The row's context goes with its windows; a browser that went or broke
    // off is let go, so that the next row starts another.
    void endRow();

private:
    void stop();

    QString m_browserUrl;
    std::unique_ptr<QTemporaryDir> m_profile;
    std::unique_ptr<browser::DevToolsBrowser> m_browser;
    bool m_inRow = false;
};

// Runs one row: the program's run with the row's command line and report, the
// kept browser for its stand-alone runs; returns the row's status.
using BatchRowRunner = std::function<run::Status(const BatchWorkerRow& row, KeptBrowser& browser)>;

// The worker's loop, until standard input ends or a row was ended by a signal;
// replyFd takes the answers. Every row's embedded page, when the row makes one,
// gets a new off-the-record profile. Returns the program's exit status.
int RunBatchWorker(int replyFd, const QString& browserUrl, const BatchRowRunner& runRow);

// "--batch-worker FD" among the arguments (removed from them, with the
// worker's --batch-pictures): the answer descriptor, -1 when absent; false
// with error when FD is no descriptor. With --batch-pictures the worker's rows
// take pictures of their pages for the batch's report (HeadlessRunShowsPages).
bool TakeBatchWorkerOption(QStringList& args, int& replyFd, QString& error);

} // namespace quillo::script
