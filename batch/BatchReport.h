// The report of a batch (--batch ROWS.csv --report FILE): one test case per
// row in JUnit XML when FILE ends in ".xml", a table of the rows in HTML for
// ".html" and ".htm", JSON otherwise; and the merge of several JUnit or JSON
// reports (the slices of one CSV) into one. A failed row's picture of its page
// lies beside the report; each report names it.
#pragma once

#include "runhost/RunReport.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillo::script {

struct BatchRowResult {
    int row = 0;      // the row's number in the CSV (1 for the first after the header)
    int line = 0;     // its line in the file
    QString label;    // its first field
    bool ran = false; // false: not run, the batch ended before its turn
    run::Status status = run::Signalled;
    QDateTime started;
    double seconds = 0;
    int worker = 0;
    // The row's own run report (RunRecord.h's JSON: output, messages, errors,
    // pages), when the row's process wrote one.
    QJsonObject run;
    QStringList messages; // the batch's own lines about the row (a crash, an overrun)

    // "row 3: alice" (or "row 3" without a label).
    QString name() const;
    QString outcome() const; // as RunRecord.h names outcomes, or "not run"
};

struct BatchRecord {
    QString name; // the script
    QDateTime started;
    double seconds = 0;
    QList<BatchRowResult> rows;
};

// The batch's exit status: 0 when every row ended, else the highest status of a
// row (a row not run counts as run::Signalled).
run::Status BatchStatus(const QList<BatchRowResult>& rows);

QByteArray BatchJUnitReport(const BatchRecord& record);
QByteArray BatchJsonReport(const BatchRecord& record);
// folder: where the report goes (pictures there are linked by their name).
QByteArray BatchHtmlReport(const BatchRecord& record, const QString& folder);

// Where the failure picture of a row goes: "NAME-row-N-failure.png" beside the report.
QString BatchFailurePicturePath(const QString& reportPath, int row);

// Writes the report in one piece, readable by the user only; false with a reason.
bool WriteBatchReport(const QString& path, const BatchRecord& record, QString* error);

// Merges batch reports of one kind (JUnit or JSON, as out's name says) into
// out: the rows of every input in row order, the counts and times summed. A
// row found in two inputs, an input of the other kind or one that cannot be
// read is an error naming the file. status gets the merged batch's status.
bool MergeBatchReports(const QString& out, const QStringList& inputs, run::Status& status, QString& error);

} // namespace quillo::script
