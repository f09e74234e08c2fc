// What a run nobody watched did, kept for CI servers (--report FILE): JUnit XML
// when the file name ends in ".xml", JSON otherwise.
#pragma once

#include "RunReport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo::script {

// A compile or runtime error with its place, as run::ErrorLine wrote it.
struct PlacedError {
    QString file;
    int row = 0;
    int col = 0;
    QString kind; // "Error", "Runtime error", ...
    QString text;
    QString line() const;
};

struct PageLoad {
    QString address;
    double seconds = 0; // since the run started
};

struct RunRecord {
    QString name; // the script as the command line named it
    QString file; // the file that was run, when it was found
    QDateTime started;
    bool scriptStarted = true; // false: the run ended before (a refused login)
    double seconds = 0;
    run::Status status = run::Ended;
    QStringList output;   // the output pane, line by line
    QStringList messages; // the program's own lines ("quillo: ...")
    QList<PlacedError> errors;
    QList<PageLoad> pages;
};

// "file(row,col) kind: text" back into its parts; nothing for other lines.
std::optional<PlacedError> ParsePlacedError(const QString& line);

// "passed", "compile error", "runtime error", "time-out", "cannot run", "signalled".
QString OutcomeName(run::Status status);

// The report as the file name asks for it.
QByteArray JUnitReport(const RunRecord& record);
QByteArray JsonReport(const RunRecord& record);

// Writes the report in one piece (no half-written file), with the run's
// secrets masked in every text, as a file of its own at path (a link there is
// replaced) readable by the user only; false with a reason.
bool WriteRunReport(const QString& path, const RunRecord& record, QString* error);

// The report of a run that ended before its script started (a refused login,
// settings that cannot be used): outcome "not started", the status and the
// program's word on why.
bool WriteUnstartedRunReport(const QString& path, const QString& name, run::Status status, const QString& message,
                             QString* error = nullptr);

} // namespace quillo::script
