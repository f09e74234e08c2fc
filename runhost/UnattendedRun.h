// Runs nobody watches, as quillo --headless and qscript --browser make them: the
// host's output on standard output, a clock that ends the run, a stand-alone
// browser nobody sees, and one outcome decided once.
#pragma once

#include "runhost/RunRecord.h"
#include "runhost/RunReport.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quillo::browser {
class PageDriver;
}

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace quillo::script {

class RunHost;
class RunWatchdog;
class ScriptRunner;

inline constexpr int kDefaultRunTimeoutSeconds = 300;

// Before the QApplication exists: Qt WebEngine's sandbox off when running as
// root (and only then), and no report of its graphics set-up on standard
// error; headless, the offscreen platform and none of the browser's set-up
// notes there either (HeadlessMessages.h).
void PrepareProcess(bool headless);

// "--timeout S" among the arguments (removed from them); fallback when absent.
// Returns -1 when the value is not a number of seconds greater than 0.
int TakeTimeoutOption(QStringList& args, int fallback = kDefaultRunTimeoutSeconds);

// "--browser-url URL" among the arguments (removed from them): the DevTools
// endpoint of a Chromium that is already running (http://host:port or
// ws://host:port/devtools/browser/...), which stand-alone runs then use.
// False, with error set, when the value is missing or no such address.
bool TakeBrowserUrlOption(QStringList& args, QString& url, QString& error);

// "--report FILE" among the arguments (removed from them): empty when absent.
// Returns false with a reason when the value is missing or its folder cannot
// take the file.
bool TakeReportOption(QStringList& args, QString& path, QString& error);

class ProgressLine;

// SIGINT and SIGTERM end the run as an outcome of its own (run::Signalled), so
// that its browsers end and their profiles go; the profiles live under
// RunProfilesDir(), where the next start removes those of a run that was killed.
class UnattendedRun : public QObject {
    Q_OBJECT
public:
    // program names the lines that are the program's own ("quillo: ..."). The
    // host's stand-alone browsers are headless, with a profile of the run's own.
    // The run host's failures decide the outcome.
    UnattendedRun(RunHost& host, const QString& program, int timeoutSeconds);
    // Ends the host's stand-alone browsers before their profile goes.
    ~UnattendedRun() override;

    // Records how the run ended and leaves the event loop. The first outcome
    // stays, except that an error replaces the end; after the time-out nothing
    // but the time-out counts (and the run says so, once). The script's own end
    // leaves the loop once script functions still waiting in nested loops (the
    // rest of the page-load call that ended the script) have finished their
    // waits. Errors and the time-out end every loop at once.
    void decide(run::Status status);
    std::optional<run::Status> outcome() const { return m_outcome; }
    bool timedOut() const;

    // Runs the event loop until an outcome is decided, and returns finish(it).
    run::Status exec();

    // Asks for a report of the run (RunRecord.h) at path, naming the script.
    // An HTML report gets a picture of each top-level page as the script got
    // it, up to the settings' REPORT/PICTURES (50 without it).
    void setReport(const QString& path, const QString& scriptName);
    // The run is over with this status: the report is written (a report that
    // cannot be written turns a passed run into run::CannotRun), after an error
    // or the time-out with a picture of the page at that moment. Returns the status.
    run::Status finish(run::Status status);

    // "<program>: text" on standard output.
    void say(const QString& text);

private:
    // The page the script's page functions act on now: the attached
    // stand-alone window or the embedded browser; null when there is none.
    browser::PageDriver* shownPage() const;
    // A top-level page load the run host hands to the script.
    void onPageDelivered(const QString& address);
    // The picture of the page for m_record.pages[index].
    void takePicture(qsizetype index);
    // After an error or the time-out: the picture of the page at that moment.
    void takeFailurePicture(run::Status status);
    // Leaves the event loop once no nested loop runs above it.
    void leaveWhenUnwound();
    void watchSignals();
    void unwatchSignals();
    void onSignal(int signal);

    ScriptRunner& m_host;
    RunHost& m_runHost;
    QString m_program;
    int m_timeoutSeconds;
    bool m_timeoutSaid = false;
    bool m_compiling = false; // the script's compilation started
    std::unique_ptr<QTemporaryDir> m_profile;
    std::thread m_signalThread; // reads the signal handler's pipe
    std::atomic<int> m_caught {0}; // the signal, once one came
    std::optional<run::Status> m_outcome;
    std::unique_ptr<RunWatchdog> m_watchdog;
    QElapsedTimer m_clock;
    RunRecord m_record;
    QString m_reportPath;
    bool m_htmlReport = false;
    int m_pictureLimit = 0;
    int m_picturesAsked = 0;
    bool m_finished = false;
    std::unique_ptr<ProgressLine> m_progress; // on standard error, when it is a terminal
};

} // namespace quillo::script
