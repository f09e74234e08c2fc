#pragma once

// qscript --browser: runs a script file with the full function library against a
// browser, as the main program runs a script from its tree.

#include "core/CommandLine.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillo::script {
class KeptBrowser;
}

namespace qscript {

struct BrowserOptions {
    QString file;
    bool external = false; // the stand-alone Chromium (headless) instead of the embedded browser
    QString browserUrl;    // a running Chromium's DevTools endpoint (implies external)
    bool newContext = false; // with browserUrl: a browser context of the run's own
    int timeoutSeconds = 60;
    QString report;       // --report FILE: JUnit XML (.xml) or JSON
    QStringList switches; // the main program's switches: /LOGIN, /PASSWORD, /PARAM1../PARAM10
};

inline constexpr const char* kBrowserUsage =
    "usage: qscript --browser [--external] [--browser-url URL [--new-context]] [--timeout S] [--report FILE]\n"
    "                         [--batch ROWS.csv [--jobs N] [--slice K/N]]\n"
    "                         [--password-file F | --password-stdin] FILE\n"
    "                         [--login NAME --password PW] [--param1 V .. --param10 V]\n"
    "                         (or /LOGIN NAME /PASSWORD PW /PARAM1 V .. /PARAM10 V)";

// The long options of the browser mode: its own and the main program's
// --login, --password, --password-file, --password-stdin and --param1..--param10.
const QList<quillo::CommandOption>& browserOptions();

// Reads the arguments after "--browser"; on a usage error returns false and fills error.
bool parseBrowserArgs(const QStringList& args, BrowserOptions& opts, QString& error);

// Logs in as /LOGIN and /PASSWORD of the session's command line say, as the
// main program does: true without /LOGIN; false when refused, with cancelled
// set when no password was given.
bool LogInFromCommandLine(bool& cancelled);

// A batch's login, made once before any row runs: 0 when it holds (or none
// is asked), else the status and message a single run gives.
int checkLogin(const BrowserOptions& opts);

// Runs the script and returns its status (RunReport.h); the output pane goes to
// standard output as it grows. Needs a QApplication. A batch worker's row gets
// its stand-alone browser from kept.
int runBrowser(const BrowserOptions& opts, quillo::script::KeptBrowser* kept = nullptr);

} // namespace qscript
