// What a run nobody watched did, kept for CI servers and people (--report FILE):
// JUnit XML when the file name ends in ".xml", a page of HTML with pictures of
// the pages for ".html" and ".htm", JSON otherwise.
#pragma once

#include "runhost/RunReport.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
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

// A picture for the HTML report, encoded; or why there is none.
struct ReportPicture {
    QByteArray data; // the file's bytes
    QByteArray type; // its media type ("image/jpeg", "image/png")
    QString missing; // why there is no picture
    int width = 0;
    int height = 0;
};

// At most this wide; a wider picture is scaled down.
inline constexpr int kReportPictureWidth = 1280;
// How many pictures of pages a report holds without a setting (Settings.h).
inline constexpr int kDefaultReportPictures = 50;
// What the pictures of one report may take together, encoded.
inline constexpr qint64 kReportPictureBytes = 12 * 1024 * 1024;

// The picture scaled to kReportPictureWidth at most, as JPEG, within budget
// bytes when it can be (a lower quality, then a smaller size).
ReportPicture EncodeReportPicture(const QImage& picture, qint64 budget);

struct PageLoad {
    QString address;
    double seconds = 0;     // since the run started
    ReportPicture picture;  // HTML reports only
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
    // The page at an error or at the time-out: embedded in an HTML report,
    // written beside the others (FailurePicturePath) and named in them.
    QImage failurePicture;
    QString failurePictureMissing; // why there is none, when one was asked for
    QString failurePicturePath;    // set by WriteRunReport once written
};

// "file(row,col) kind: text" back into its parts; nothing for other lines.
std::optional<PlacedError> ParsePlacedError(const QString& line);

// "passed", "compile error", "runtime error", "time-out", "cannot run", "signalled".
QString OutcomeName(run::Status status);

// The report as the file name asks for it.
QByteArray JUnitReport(const RunRecord& record);
QByteArray JsonReport(const RunRecord& record);
// One page that opens from disk with nothing fetched: pictures as data: addresses.
QByteArray HtmlReport(const RunRecord& record);

// The report is HTML (.html, .htm).
bool IsHtmlReport(const QString& path);

// Text an XML 1.0 report can carry: the C0 controls it cannot hold become \xNN.
QString XmlSafeText(const QString& text);
// Where the failure picture of the report at path goes: "NAME-failure.png" beside it.
QString FailurePicturePath(const QString& path);

// Writes the report in one piece (no half-written file), with the run's
// secrets masked in every text, as a file of its own at path (a link there is
// replaced) readable by the user only; false with a reason. A JUnit or JSON
// report's failure picture is written beside it first, in the same way.
bool WriteRunReport(const QString& path, const RunRecord& record, QString* error);

// The report of a run that ended before its script started (a refused login,
// settings that cannot be used): outcome "not started", the status and the
// program's word on why.
bool WriteUnstartedRunReport(const QString& path, const QString& name, run::Status status, const QString& message,
                             QString* error = nullptr);

} // namespace quillo::script
