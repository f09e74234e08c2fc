// Batches (quillo --headless ... --batch ROWS.csv, qscript --browser ... --batch
// ROWS.csv): one run of the script for each row of a CSV file, with the row's
// /PARAM1../PARAM10, up to --jobs N at once, and one report for all rows. Each
// of the N workers is a process of the program (BatchWorker.h) that runs rows
// one after another, each with a browser profile of its own; with the
// stand-alone browser it keeps one Chromium running and every row gets a
// browser context of its own in it: its own cookies and storage.
#pragma once

#include "batch/BatchCsv.h"
#include "runhost/RunReport.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillo::script {

struct BatchOptions {
    QString csv;    // --batch FILE; empty: no batch
    int jobs = 1;   // --jobs N
    int slice = 0;  // --slice K/N: K (0 to N - 1)
    int slices = 1; //              N
};

// Takes --batch FILE, --jobs N and --slice K/N (or --slice N, K then the array
// task's place, (SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN) / SLURM_ARRAY_TASK_STEP,
// or JOB_COMPLETION_INDEX)
// out of args. False with error when a value is wrong, or --jobs or --slice
// come without --batch.
bool TakeBatchOptions(QStringList& args, BatchOptions& options, QString& error);

// Reads the CSV and keeps the rows of the slice; false with error
// ("ROWS.csv line 4: ...") when the file cannot be read or is malformed.
bool LoadBatch(const BatchOptions& options, BatchTable& table, QString& error);

// Takes "NAME VALUE" (or "NAME" alone, without hasValue) out of args, every
// time it occurs; returns the last value ("" for a flag), nothing when absent.
std::optional<QString> TakeArgument(QStringList& args, const QString& name, bool hasValue,
                                    Qt::CaseSensitivity cs = Qt::CaseSensitive);

struct BatchSettings {
    QString program;                 // "quillo" or "qscript": the batch's own lines start with it
    QString executable;              // the workers' program (its --batch-worker mode)
    QStringList arguments;           // every row's command line without the batch's options, the
                                     // report, the time-out, the password and the browser endpoint
    std::optional<QString> password; // handed to each row on its standard input
    QString scriptName;              // for the report
    int timeoutSeconds = 300;        // each row's
    QString reportPath;
    bool standAlone = false; // the rows drive the stand-alone browser
    QString browserUrl;      // a running Chromium every row gets a context in
};

// Runs the rows, up to options.jobs at once; prints a line for each row as it
// ends and, on a terminal, keeps a progress line on standard error. SIGINT and
// SIGTERM end the running rows as signalled and leave the others not run.
// Returns the batch's status (BatchReport.h); a report that cannot be written
// turns 0 into run::CannotRun.
run::Status RunBatch(const BatchSettings& settings, int jobs, const BatchTable& table);

// quillo --merge-reports OUT IN...: 0 when written, 1 when an input cannot be
// read or merged (said on standard error), 64 without OUT and an input.
int MergeReportsCommand(const QString& program, const QStringList& args);

} // namespace quillo::script
