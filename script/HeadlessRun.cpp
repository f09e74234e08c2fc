#include "script/HeadlessRun.h"

#include "browser/WebEngineDriver.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "script/RunHost.h"
#include "script/ScriptTreeModel.h"
#include "script/UnattendedRun.h"

#include <QFileInfo>
#include <QTimer>

#include <memory>

namespace quillo::script {

namespace {

// The name /SCRIPT gives, without its folders.
QString lastPart(const QString& address)
{
    const qsizetype cut = std::max({address.lastIndexOf(QLatin1Char(':')), address.lastIndexOf(QLatin1Char('\\')),
                                    address.lastIndexOf(QLatin1Char('/'))});
    return address.mid(cut + 1);
}

// The first node of the tree, in tree order, with the name; -1 when none has it.
int findNode(const ScriptTreeModel& tree, const QString& name)
{
    const QString wanted = name.trimmed().toUpper();
    for (qsizetype i = 0; i < tree.nodes().size(); ++i)
        if (tree.nodes().at(i).caption.trimmed().toUpper() == wanted)
            return int(i);
    return -1;
}

} // namespace

int RunCommandLineScript(int timeoutSeconds, const QString& reportPath, const PageShower& show)
{
    RunHost& host = ProcessRunHost();
    ScriptRunner& runner = host.runner();
    browser::WebEngineDriver page;
    const std::unique_ptr<QObject> shown = show ? show(page) : nullptr;
    runner.setScriptBrowser(&page);
    runner.state().TempFiles.clear();
    runner.state().InlineScriptLines.clear();
    // GoHome in a script goes where the main window's Home button goes.
    if (!CurrentHomePage.isEmpty())
        page.setHomePage(ScriptAddress(CurrentHomePage));

    UnattendedRun run(host, QStringLiteral("quillo"), timeoutSeconds);
    if (!reportPath.isEmpty())
        run.setReport(reportPath, CmdScript);

    ScriptTreeModel tree;
    tree.build(CurrentUser);
    const int node = CmdScript.isEmpty() ? -1 : findNode(tree, lastPart(CmdScript));
    if (node < 0) {
        run.say(QStringLiteral("the script %1 is not in the script tree").arg(CmdScript));
        return run.finish(run::CannotRun);
    }
    if (tree.isRoot(node) || tree.nodes().at(node).image == kTreeFolder) {
        run.say(QStringLiteral("%1 is a folder of the script tree, not a script").arg(CmdScript));
        return run.finish(run::CannotRun);
    }
    tree.select(node);
    runner.ScriptTree = &tree;

    // With /AUTOCLOSE the run ends once the script's call has returned (unless
    // it navigated again); without, at once.
    const auto end = [&run, &host, &runner] {
        if (!runner.state().ScriptEnded)
            return;
        if (host.closeAfterRun(&run, [&run] { run.decide(run::Ended); }))
            return;
        runner.StopWaitingRun();
        run.decide(run::Ended);
    };
    QObject::connect(&runner, &ScriptRunner::scriptEnded, &run, [&run, end] {
        if (!CmdAutoClose)
            run.decide(run::Ended);
        else
            QTimer::singleShot(0, &run, end);
    });

    // The script starts once the home page has loaded, or when the start timer
    // of the settings runs out first; pages loaded before are not its own.
    QTimer startTimer;
    startTimer.setSingleShot(true);
    bool started = false;
    const auto start = [&] {
        if (started)
            return;
        started = true;
        startTimer.stop();
        QObject::connect(
            &page, &browser::PageDriver::documentComplete, &run,
            [&host](const QUrl& url, bool top) { host.pageLoaded(url.toString(), top); }, Qt::QueuedConnection);
        host.runSelected(&tree, CmdExecInIE == 1 ? RunBrowser::StandAlone : RunBrowser::Embedded);
    };
    QObject::connect(&startTimer, &QTimer::timeout, &run, start);
    // The home page's answer may come after the run (an address nobody answers).
    const auto running = std::make_shared<bool>(true);
    startTimer.start(LoadCommandLineExecTime());
    if (CurrentHomePage.isEmpty()) {
        QTimer::singleShot(0, &run, start);
    } else {
        QObject::connect(
            &page, &browser::PageDriver::documentComplete, &run,
            [start](const QUrl&, bool top) {
                if (top)
                    start();
            },
            Qt::QueuedConnection);
        page.navigate(ScriptAddress(CurrentHomePage), [&run, start, running](const browser::Outcome& outcome) {
            if (*running && !outcome.ok)
                QTimer::singleShot(0, &run, start);
        });
    }
    const int status = run.exec();
    *running = false;
    runner.ScriptTree = nullptr;
    runner.setScriptBrowser(nullptr);
    host.deleteTempFiles();
    return status;
}

} // namespace quillo::script
