#pragma once

// qscript --browser: runs a script file with the full function library against a
// browser, as the main program runs a script from its tree.

#include <QString>
#include <QStringList>

namespace qscript {

struct BrowserOptions {
    QString file;
    bool external = false; // the stand-alone Chromium (headless) instead of the embedded browser
    int timeoutSeconds = 60;
    QStringList switches; // the main program's switches: /LOGIN, /PASSWORD, /PARAM1../PARAM10
};

// Exit status of a browser run.
enum BrowserStatus {
    kScriptEnded = 0, // the script called QuilloScriptEnd
    kCompileError = 1,
    kRuntimeError = 2, // in the main block or in OnDocumentComplete
    kTimedOut = 3,
    kCannotRun = 4, // usage, unreadable file, refused login, no browser
};

inline constexpr const char* kBrowserUsage =
    "usage: qscript --browser [--external] [--timeout S] FILE [/LOGIN name /PASSWORD pw] [/PARAM1 v .. /PARAM10 v]";

// Reads the arguments after "--browser"; on a usage error returns false and fills error.
bool parseBrowserArgs(const QStringList& args, BrowserOptions& opts, QString& error);

// Runs the script; the output pane goes to standard output as it grows. Needs a
// QApplication.
int runBrowser(const BrowserOptions& opts);

} // namespace qscript
