#pragma once

// qscript --record: records a script while someone uses a browser, until the
// browser window closes, the process gets SIGINT or SIGTERM, or a line arrives on
// standard input; then writes the script. With a login, passwords typed into
// pages go into the user's hidden parameters and the script reads them.

#include <QString>
#include <QStringList>

namespace qscript {

struct RecordOptions {
    QString start;         // the start address
    bool external = false; // the stand-alone Chromium instead of the embedded browser
    QString browserUrl;    // a running Chromium's DevTools endpoint (implies external)
    QString out;           // the script file; standard output when empty
    QStringList switches;  // "/LOGIN NAME", "/PASSWORD PW": whose parameters keep typed passwords
};

inline constexpr const char* kRecordUsage =
    "usage: qscript --record [--external] [--browser-url URL] [--out FILE]\n"
    "                        [--login NAME [--password PW | --password-file F | --password-stdin]] START";

// Reads the options; --login and the password options as qscript --browser takes them.

bool parseRecordArgs(const QStringList& args, RecordOptions& opts, QString& error);

// Records and returns the exit status (RunReport.h). Needs a QApplication.
int runRecord(const RecordOptions& opts);

} // namespace qscript
