// quillo --headless: the command-line script run straight through the run
// host, on the embedded browser (or a stand-alone one with /EXEC IE), with no
// window: the user's home page first, then the script named by /SCRIPT as the
// user's script tree finds it, ended by the script, an error or the time-out.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quillo::browser {
class WebEngineDriver;
}

namespace quillo::script {

// Shows the page where its pictures can be taken, for a report that holds
// them; returns what shows it, deleted before the page.
using PageShower = std::function<std::unique_ptr<QObject>(browser::WebEngineDriver&)>;

// Runs CmdScript for the logged-in user and returns the exit status
// (RunReport.h); with a report path, the run's report is written there.
// Needs a QGuiApplication; the process's run host drives the run. Without
// show the page is shown nowhere and the report has no pictures.
int RunCommandLineScript(int timeoutSeconds, const QString& reportPath = {}, const PageShower& show = {});

} // namespace quillo::script
