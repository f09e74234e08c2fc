// quillo --headless: the command-line script run straight through the run
// host, on the embedded browser (or a stand-alone one with /EXEC IE), with no
// window: the user's home page first, then the script named by /SCRIPT as the
// user's script tree finds it, ended by the script, an error or the time-out.
#pragma once

#include "platform/ShowErrors.h"

#include <QGuiApplication>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillo::browser {
class SeparateProfile;
class WebEngineDriver;
}

namespace quillo::script {

class ScriptRunner;

// Shows the page where its pictures can be taken, for a report that holds
// them; returns what shows it, deleted before the page.
using PageShower = std::function<std::unique_ptr<QObject>(browser::WebEngineDriver&)>;

// The embedded page of an unattended run, made the first time the run needs
// it: a run on the stand-alone browser may never, and then starts no embedded
// browser engine at all. The runner uses it while this lives.
class RunPage {
public:
    RunPage(ScriptRunner& runner, PageShower show = {});
    ~RunPage();
    RunPage(const RunPage&) = delete;
    RunPage& operator=(const RunPage&) = delete;

    // The page, made now when it was not yet.
    browser::WebEngineDriver& page();
    bool made() const { return m_page != nullptr; }
    // Called with the page once it is made (at once when it is).
    void whenMade(std::function<void(browser::WebEngineDriver&)> then);

private:
    ScriptRunner& m_runner;
    PageShower m_show;
    std::vector<std::function<void(browser::WebEngineDriver&)>> m_whenMade;
    std::unique_ptr<browser::SeparateProfile> m_profile;
    std::unique_ptr<browser::WebEngineDriver> m_page;
    std::unique_ptr<QObject> m_shown;
};

// A batch worker's rows: while on, each run's page gets an off-the-record
// profile of its own (cookies, storage, cache), made with the page.
void SetRunPagesInProfilesOfTheirOwn(bool on);

// The application of a run with no window: it can hold no widget. An error
// that no handler expected is shown as the windowed program shows it, and the
// run goes on.
class HeadlessApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QGuiApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ShowError(e);
            return false;
        }
    }
};

// Whether a headless run with these arguments takes pictures of the embedded
// page, for which it needs a view and so widgets: a run's own --report, or a
// batch worker's --batch-pictures; not a batch, whose rows' workers take them,
// nor a run on the stand-alone browser, which takes its own.
bool HeadlessRunShowsPages(const QStringList& args);

// Runs CmdScript for the logged-in user and returns the exit status
// (RunReport.h); with a report path, the run's report is written there.
// Needs a QGuiApplication; the process's run host drives the run. Without
// show the page is shown nowhere and the report has no pictures.
int RunCommandLineScript(int timeoutSeconds, const QString& reportPath = {}, const PageShower& show = {});

} // namespace quillo::script
