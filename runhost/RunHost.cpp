// The run sequence: start, main block, page loads.
#include "runhost/RunHost.h"

#include "platform/Prompts.h"
#include "runhost/RunReport.h"
#include "platform/Secrets.h"
#include "functions/ScriptSource.h"
#include "functions/SystemFunctions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace quillo::script {

namespace {

// How often a new run looks whether the stopped one has unwound.
constexpr int kUnwindPollMs = 50;
// How often a load that arrived while another was announced looks again.
constexpr int kAnnouncePollMs = 10;

} // namespace

// Loads in the attached stand-alone window arrive through the runner's signal and are delivered as
// Attached.
RunHost::RunHost(ScriptRunner& runner, QObject* parent) : QObject(parent), m_runner(runner)
{
    connect(&runner, &ScriptRunner::externalDocumentReady, this,
            [this](const QString& address, bool top) { deliver(address, top, Source::Attached); });
    m_closeCheck.setInterval(kUnwindPollMs);
    // Polled every 50 ms. Once neither the script nor the debugger runs, the check stops and
    // clears Closing. It then calls the stored close once, taken out by exchange, and only if its
    // context object still exists.
    connect(&m_closeCheck, &QTimer::timeout, this, [this] {
        if (m_runner.PSScript.Running() || m_runner.ScriptDebugger.Running())
            return;
        m_closeCheck.stop();
        m_runner.state().Closing = false;
        const std::function<void()> close = std::exchange(m_close, {});
        if (m_closeContext && close)
            close();
    });
}

bool RunHost::closeAfterRun(QObject* context, std::function<void()> close)
{
    // A close that already waits is kept, and the close passed in now is dropped.
    if (m_closeCheck.isActive())
        return true;
    if (!m_runner.PSScript.Running() && !m_runner.ScriptDebugger.Running())
        return false;
    // A stop would lose what the script does after its wait.
    m_runner.state().Closing = true;
    EndScriptWaits();
    m_closeContext = context;
    m_close = std::move(close);
    m_closeCheck.start();
    return true;
}

void RunHost::deleteTempFiles()
{
    HostState& state = m_runner.state();
    // Only files that still exist are removed. The list is then emptied, so a second call does
    // nothing.
    for (const QString& file : std::as_const(state.TempFiles))
        if (QFile::exists(file))
            QFile::remove(file);
    state.TempFiles.clear();
    state.InlineScriptLines.clear();
}

void RunHost::fail(int status, const QString& message)
{
    // An empty message shows no box, as for errors the output already placed; failed is emitted
    // either way.
    if (!message.isEmpty())
        prompts().showMessage(message, MessageKind::Error);
    emit failed(status, message);
}

bool RunHost::runSelected(ScriptTreeView* tree, RunBrowser where)
{
    // False without failed() when there is no tree or the selection is not exactly one node.
    if (!tree || tree->selectedCount() != 1)
        return false;
    // A waiting program cannot be replaced under it.
    if (m_runner.StopWaitingRun()) {
        // The whole call is tried again after 50 ms with the same arguments, and each try stops
        // the waiting run again until it has unwound.
        QTimer::singleShot(kUnwindPollMs, this, [this, tree, where] { runSelected(tree, where); });
        return true;
    }
    m_runner.ScriptTree = tree;
    HostState& state = m_runner.state();
    // RunIndex is 0 only while the selected script loads; it goes back to -1 on both the error
    // path and the normal one.
    state.RunIndex = 0;
    QStringList lines;
    try {
        lines = m_runner.LoadSelectedScript(tree, 0);
    } catch (const std::exception& e) {
        state.RunIndex = -1;
        fail(run::CompileError, QString::fromUtf8(e.what()));
        return false;
    }
    state.RunIndex = -1;
    return runLines(lines, where);
}

bool RunHost::runFile(const QString& path, RunBrowser where)
{
    if (m_runner.StopWaitingRun()) {
        QTimer::singleShot(kUnwindPollMs, this, [this, path, where] { runFile(path, where); });
        return true;
    }
    QStringList lines;
    try {
        lines = m_runner.LoadScriptFile(path);
    } catch (const std::exception& e) {
        fail(run::CompileError, QString::fromUtf8(e.what()));
        return false;
    }
    return runLines(lines, where);
}

bool RunHost::runText(const QStringList& lines, RunBrowser where)
{
    if (m_runner.StopWaitingRun()) {
        QTimer::singleShot(kUnwindPollMs, this, [this, lines, where] { runText(lines, where); });
        return true;
    }
    // The lines become the runner's script text before compiling. runEdited skips this and keeps
    // the script read last.
    m_runner.UseScriptLines(lines);
    return runLines(lines, where);
}

bool RunHost::runEdited(const QStringList& lines, RunBrowser where)
{
    if (m_runner.StopWaitingRun()) {
        QTimer::singleShot(kUnwindPollMs, this, [this, lines, where] { runEdited(lines, where); });
        return true;
    }
    return runLines(lines, where);
}

bool RunHost::runLines(const QStringList& lines, RunBrowser where)
{
    // The order is compile, then choose the browser, then run the main block. Each failing step
    // ends the run with its own status.
    if (!m_runner.CompileScript(lines)) {
        fail(run::CompileError, {});
        return false;
    }
    switch (where) {
    case RunBrowser::Embedded:
        m_runner.state().ExecuteBrowser = ebEmbedded;
        break;
    case RunBrowser::StandAlone: {
        // As "Launch in IE": the script's start address in a window of its own, attached.
        const QString start = FindStartAddress(lines);
        // With no start address found, the window opens on about:blank. If no window results, the
        // runner's own error text is shown, or a generic one when that is empty.
        m_runner.OpenInExternalBrowser(start.isEmpty() ? QStringLiteral("about:blank") : start);
        if (!m_runner.ExternalBrowser()) {
            const QString why = m_runner.lastBrowserError();
            fail(run::CannotRun,
                        why.isEmpty() ? QStringLiteral("the stand-alone browser could not be started") : why);
            return false;
        }
        break;
    }
    case RunBrowser::AsIs:
        break;
    }
    if (!m_runner.ExecuteScript()) {
        fail(run::RuntimeError, {});
        return false;
    }
    return true;
}

void RunHost::pageLoaded(const QString& address, bool top)
{
    deliver(address, top, Source::ScriptBrowser);
}

void RunHost::recorderPageLoaded(const QString& address, bool top)
{
    deliver(address, top, Source::Recorder);
}

void RunHost::deliver(const QString& address, bool top, Source from)
{
    // Three gates, in order. Once deliveries have ended, the load is dropped. A load that arrives
    // while delivering() is being emitted is tried again every 10 ms. A load that comes while the
    // script yields is handed to the runner to be replayed later.
    if (!m_delivering)
        return;
    if (m_announcing) {
        QTimer::singleShot(kAnnouncePollMs, this, [this, address, top, from] { deliver(address, top, from); });
        return;
    }
    if (m_runner.deferWhileYielding(this, [this, address, top, from] { deliver(address, top, from); }))
        return;
    m_announcing = true;
    emit delivering(address, top);
    m_announcing = false;
    // A receiver of delivering() may have ended deliveries; then the script does not get the page.
    if (!m_delivering)
        return;
    QString error;
    try {
        // Recorder pages go to the program compiled last, the others to the running script.
        if (from == Source::Recorder)
            m_runner.PSScriptDocumentCompleted(address);
        else
            m_runner.DocumentCompleted(address);
    } catch (const std::exception& e) {
        // Page loads reach a script long after it was started: the text names it.
        const QString script = QFileInfo(m_runner.ScriptFileName).fileName();
        // Example: script file a.txt throwing "x" gives "a.txt: x", with secrets masked. With no
        // file name, only the masked text remains.
        error = (script.isEmpty() ? QString() : script + QStringLiteral(": ")) +
                MaskSecrets(QString::fromUtf8(e.what()));
    }
    // delivered is emitted before the failure is reported, so listeners see the page handed over
    // even when its handler threw.
    emit delivered(address, top);
    if (!error.isEmpty())
        fail(run::RuntimeError, error);
    // A followed function link runs the selected script again, on the browser
    // the page is in, also when the script before it failed on this page.
    if (from != Source::Recorder && m_runner.TakeFunctionLink(address))
        runSelected(m_runner.ScriptTree, from == Source::Attached ? RunBrowser::AsIs : RunBrowser::Embedded);
}

namespace {

// runner is declared first, so it is built before the host that keeps a reference to it and
// destroyed after it.
struct ProcessHost {
    ScriptRunner runner;
    RunHost host {runner};
};

ProcessHost* g_processHost = nullptr;

} // namespace

RunHost& ProcessRunHost()
{
    // Made on the first call and registered as a post routine, so it is deleted while the
    // application object is destroyed. If EndProcessRunHost ran earlier, the routine finds null
    // and deletes nothing.
    if (!g_processHost) {
        g_processHost = new ProcessHost;
        qAddPostRoutine(EndProcessRunHost);
    }
    return g_processHost->host;
}

RunHost* ProcessRunHostIfCreated()
{
    return g_processHost ? &g_processHost->host : nullptr;
}

void EndProcessRunHost()
{
    delete std::exchange(g_processHost, nullptr);
}

} // namespace quillo::script
