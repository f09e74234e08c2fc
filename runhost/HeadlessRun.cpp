#include "runhost/HeadlessRun.h"

#include "browser/WebEngineDriver.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "runhost/RunHost.h"
#include "runhost/ScriptTreeModel.h"
#include "runhost/UnattendedRun.h"

#include <QFileInfo>
#include <QTimer>

#include <memory>
#include <utility>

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

// Batch workers' rows make their pages in profiles of their own.
bool g_profilePerPage = false;

} // namespace

RunPage::RunPage(ScriptRunner& runner, PageShower show) : m_runner(runner), m_show(std::move(show))
{
    m_runner.setScriptBrowserMaker([this]() -> browser::PageDriver* { return &page(); });
}

RunPage::~RunPage()
{
    m_runner.setScriptBrowserMaker({});
    m_runner.setScriptBrowser(nullptr);
    m_shown.reset();
    m_page.reset();
    m_profile.reset(); // after its pages
}

browser::WebEngineDriver& RunPage::page()
{
    if (m_page)
        return *m_page;
    if (g_profilePerPage)
        m_profile = std::make_unique<browser::SeparateProfile>();
    m_page = std::make_unique<browser::WebEngineDriver>();
    if (m_show)
        m_shown = m_show(*m_page);
    // GoHome in a script goes where the main window's Home button goes.
    if (!CurrentHomePage.isEmpty())
        m_page->setHomePage(ScriptAddress(CurrentHomePage));
    m_runner.setScriptBrowser(m_page.get());
    for (const auto& then : std::exchange(m_whenMade, {}))
        then(*m_page);
    return *m_page;
}

void RunPage::whenMade(std::function<void(browser::WebEngineDriver&)> then)
{
    if (m_page)
        then(*m_page);
    else
        m_whenMade.push_back(std::move(then));
}

bool HeadlessRunShowsPages(const QStringList& args)
{
    if (args.contains(QStringLiteral("--batch")) || args.contains(QStringLiteral("--external")) ||
        args.contains(QStringLiteral("--browser-url")))
        return false;
    for (qsizetype i = 0; i + 1 < args.size(); ++i)
        if (args.at(i).compare(QLatin1String("/EXEC"), Qt::CaseInsensitive) == 0 &&
            args.at(i + 1).compare(QLatin1String("IE"), Qt::CaseInsensitive) == 0)
            return false;
    return args.contains(QStringLiteral("--report")) || args.contains(QStringLiteral("--batch-pictures"));
}

void SetRunPagesInProfilesOfTheirOwn(bool on)
{
    g_profilePerPage = on;
}

int RunCommandLineScript(int timeoutSeconds, const QString& reportPath, const PageShower& show)
{
    RunHost& host = ProcessRunHost();
    ScriptRunner& runner = host.runner();
    runner.state().TempFiles.clear();
    runner.state().InlineScriptLines.clear();
    const bool standAlone = CmdExecInIE == 1;
    RunPage runPage(runner, show);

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

    // The script starts once the home page has loaded in the embedded page, or
    // when the start timer of the settings runs out first; pages loaded before
    // are not its own. A stand-alone run starts at once: its pages are the
    // stand-alone browser's, and the embedded page is made only if it asks.
    QTimer startTimer;
    startTimer.setSingleShot(true);
    bool started = false;
    const auto start = [&] {
        if (started)
            return;
        started = true;
        startTimer.stop();
        runPage.whenMade([&run, &host](browser::WebEngineDriver& page) {
            QObject::connect(
                &page, &browser::PageDriver::documentComplete, &run,
                [&host](const QUrl& url, bool top) { host.pageLoaded(url.toString(), top); }, Qt::QueuedConnection);
        });
        host.runSelected(&tree, standAlone ? RunBrowser::StandAlone : RunBrowser::Embedded);
    };
    QObject::connect(&startTimer, &QTimer::timeout, &run, start);
    // The home page's answer may come after the run (an address nobody answers).
    const auto running = std::make_shared<bool>(true);
    if (standAlone || CurrentHomePage.isEmpty()) {
        if (!standAlone)
            runPage.page();
        QTimer::singleShot(0, &run, start);
    } else {
        startTimer.start(LoadCommandLineExecTime());
        browser::WebEngineDriver& page = runPage.page();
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
    host.deleteTempFiles();
    return status;
}

} // namespace quillo::script
