// One script run from its file to its outcome, for every front end: the main
// window, quillo --headless, qscript --browser and the browser plug-in start
// runs here and hand it their page loads; none keeps a copy of the sequence.
// The host reads the script (ReadScriptFile), compiles it, opens the browser it
// runs on, runs the main block, and takes each completed page through
// OnDocumentComplete and the function-link check, those of the embedded
// browser as its front end delivers them and those of an attached stand-alone
// window as the runner reports them. What a front end shows leaves by the
// runner's signals (output lines, error places, the script's end), by the
// prompts (boxes) and by failed() and delivered() here.
#pragma once

#include "runhost/ScriptRunner.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

namespace quillo::script {

// Where a run's page functions act.
enum class RunBrowser {
    Embedded,   // the script browser
    StandAlone, // a stand-alone window opened on the script's start address
    AsIs,       // whichever browser the host drives now (the plug-in's tab)
};

class RunHost : public QObject {
    Q_OBJECT
public:
    explicit RunHost(ScriptRunner& runner, QObject* parent = nullptr);

    ScriptRunner& runner() const { return m_runner; }

    // The script of the tree's selected node (the template for a root). A run
    // that is waiting is stopped first; the new one starts once it has unwound
    // (true is returned meanwhile). False when the run did not get past its
    // start or its main block: failed() said why.
    bool runSelected(ScriptTreeView* tree, RunBrowser where);
    // The script in the file, as above.
    bool runFile(const QString& path, RunBrowser where);
    // Lines that come from no file (the recorder's), as above.
    bool runText(const QStringList& lines, RunBrowser where);
    // The lines a view edits, of the script the host read last (the editor's
    // text, changed or not), as above.
    bool runEdited(const QStringList& lines, RunBrowser where);

    // A top-level document of the script's browser completed: the script's
    // OnDocumentComplete gets it, then the function links are checked. Deliver
    // it through the event loop (a queued connection), so that page functions
    // may wait on the page; a load that arrives while the script runs on waits
    // until the script ends or waits.
    // top is false for a frame's document.
    void pageLoaded(const QString& address, bool top = true);
    // A document of the recorder's browser completed: it goes to the
    // program compiled last (the played one), as above, but follows no
    // function link.
    void recorderPageLoaded(const QString& address, bool top = true);
    // The run is over (its report is being made): page loads that still
    // arrive are no longer handed to the script.
    void endDeliveries() { m_delivering = false; }

    // The program is asked to close. A script call still under way (in a Sleep,
    // a box or its own code) is not stopped: its waits end, a Sleep from now on
    // returns at once, and close is called from the event loop once no call of
    // the script runs any more. True when the close was put off so (also when it
    // already was); false when nothing runs and the caller closes now.
    bool closeAfterRun(QObject* context, std::function<void()> close);
    // The program closes: the temporary files the scripts made go, and the
    // inline script buffer is emptied.
    void deleteTempFiles();

signals:
    // The run failed (run::Status). message is what the user's box showed, or
    // empty when the output placed the error (compile and main-block errors).
    void failed(int status, const QString& message);
    // A completed document is about to be handed to the script (top: the
    // page's own, not a frame's); whether the script listens for it or not.
    // A receiver may wait here (a picture of the page): loads that arrive
    // meanwhile are handed over after this one.
    void delivering(const QString& address, bool top);
    // A completed document was handed to the script (whether or not its
    // OnDocumentComplete failed), before the function links were checked.
    void delivered(const QString& address, bool top);

private:
    bool runLines(const QStringList& lines, RunBrowser where);
    // Where a completed document comes from.
    enum class Source {
        ScriptBrowser,
        Attached, // the attached stand-alone window
        Recorder,
    };
    void deliver(const QString& address, bool top, Source from);
    // The user's box says why, then failed().
    void fail(int status, const QString& message);

    ScriptRunner& m_runner;
    bool m_delivering = true;
    bool m_announcing = false; // inside delivering()
    QTimer m_closeCheck; // while a close waits for the run's call to return
    QPointer<QObject> m_closeContext;
    std::function<void()> m_close;
};

// The run host of the process and its runner, made on first use: every
// window and program of the process that runs scripts shares it.
RunHost& ProcessRunHost();
// The run host of the process when one was made, else null.
RunHost* ProcessRunHostIfCreated();
// Deletes the run host of the process and its runner, which end the
// stand-alone browsers they started; called while the application still exists.
void EndProcessRunHost();

} // namespace quillo::script
