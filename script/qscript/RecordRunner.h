#pragma once

// qscript --record: records a script while someone uses a browser, until the
// browser window closes, the process gets SIGINT or SIGTERM, or a line arrives on
// standard input; then writes the script.

#include <QString>
#include <QStringList>

namespace qscript {

struct RecordOptions {
    QString start;         // the start address
    bool external = false; // the stand-alone Chromium instead of the embedded browser
    QString browserUrl;    // a running Chromium's DevTools endpoint (implies external)
    QString out;           // the script file; standard output when empty
};

inline constexpr const char* kRecordUsage =
    "usage: qscript --record [--external] [--browser-url URL] [--out FILE] START";

bool parseRecordArgs(const QStringList& args, RecordOptions& opts, QString& error);

// Records and returns the exit status (RunReport.h). Needs a QApplication.
int runRecord(const RecordOptions& opts);

} // namespace qscript
