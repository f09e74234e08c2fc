// Loads, frames, history and the page's own events.
#include "tests/browser/DriverTest.h"

#include "tests/support/LoopWait.h"
#include "browser/Waiter.h"

#include <QTcpServer>

namespace quillo::browser::test {

namespace {

// Collects path plus query of the complete events for top or frame documents, for example
// /slow?ms=1500. The query is kept so that loads of the same path stay distinct.
QStringList completedUrls(const QList<Event>& events, bool top)
{
    QStringList out;
    for (const Event& e : events)
        if (e.kind == "complete" && e.top == top)
            out << e.url.path() + (e.url.hasQuery() ? "?" + e.url.query() : QString());
    return out;
}

// Expects five completions: the four frame documents once each, then the top document last.
TEST_P(DriverTest, FramesCompleteOnceEachBeforeTheTopDocument)
{
    QList<Event> events;
    ASSERT_TRUE(load(driver(), page("frames.html"), &events));
    QStringList order;
    for (const Event& e : events)
        if (e.kind == "complete")
            order << e.url.fileName() + (e.top ? "(top)" : "");
    ASSERT_EQ(order.size(), 5) << qPrintable(order.join(' '));
    EXPECT_EQ(order.last(), "frames.html(top)");
    for (const char* frame : {"frame_a.html", "frame_b.html", "frame_c.html", "nested.html"})
        EXPECT_EQ(order.count(frame), 1) << frame << " in " << qPrintable(order.join(' '));
    // A frameset completes after the frames it holds.
    EXPECT_GT(order.indexOf("nested.html"), order.indexOf("frame_b.html"));
    EXPECT_GT(order.indexOf("nested.html"), order.indexOf("frame_c.html"));
}

// A page left while it still loads finishes after the next navigation began: that
// late load is not the new page's completion.
TEST_P(DriverTest, APageLeftWhileLoadingDoesNotCompleteTheNextOne)
{
    // The log exists before navigation starts. navigate itself does not wait.
    EventLog log(driver());
    const int pictures = site().requestCount("/slow");
    driver().navigate(page("late.html"));
    // The page is shown once it asks for its picture.
    ASSERT_TRUE(quillo::test::WaitInLoop([&] { return site().requestCount("/slow") > pictures; }));
    // The second navigation starts while late.html is still waiting for its picture.
    driver().navigate(site().url("/slow?ms=1500"));
    ASSERT_TRUE(log.waitFor([](const Event& e) { return e.kind == "complete" && e.top && e.url.path() == "/slow"; }));
    // Exactly one top completion is allowed, the slow page's. A late.html entry here would mean
    // the abandoned load was counted.
    EXPECT_EQ(completedUrls(log.events, true), QStringList {"/slow?ms=1500"});
}

// The first before-event must be the top page and every later one a frame. ASSERT_GE tolerates
// extra events, so only the flags and the presence of each frame are checked.
TEST_P(DriverTest, BeforeNavigateReportsTopPageThenFrames)
{
    QList<Event> events;
    ASSERT_TRUE(load(driver(), page("frames.html"), &events));
    const QList<Event> before = [&] {
        QList<Event> out;
        for (const Event& e : events)
            if (e.kind == "before")
                out << e;
        return out;
    }();
    ASSERT_GE(before.size(), 5);
    EXPECT_TRUE(before.first().top);
    EXPECT_EQ(before.first().url.fileName(), "frames.html");
    QStringList frames;
    for (const Event& e : before.mid(1)) {
        EXPECT_FALSE(e.top) << qPrintable(e.url.toString());
        frames << e.url.fileName();
    }
    for (const char* frame : {"frame_a.html", "frame_b.html", "frame_c.html", "nested.html"})
        EXPECT_TRUE(frames.contains(frame)) << frame;
}

// Frames scope searches inside the frames, where the link is. Clicking it loads a document with
// query from=a into a frame, and no top document may complete.
TEST_P(DriverTest, LoadInOneFrameReportsOnlyThatFrame)
{
    open("frames.html");
    EventLog log(driver());
    ElementQuery link;
    link.tags = {"A"};
    link.scope = ElementQuery::Scope::Frames;
    link.where = {{"innerText", Condition::Op::Equals, "Load target into right", {}, true, false}};
    link.action.type = ElementAction::Type::Click;
    ASSERT_EQ(agent().find(link).size(), 1);
    ASSERT_TRUE(log.waitFor([](const Event& e) { return e.kind == "complete" && e.url.query() == "from=a"; }));
    // The last completion logged is the frame load waited for above, so it must not be top.
    EXPECT_FALSE(log.of("complete").last().top);
    ASSERT_FALSE(log.of("before").isEmpty());
    EXPECT_EQ(log.of("before").first().url.query(), "from=a");
    EXPECT_FALSE(log.of("before").first().top);
    EXPECT_TRUE(completedUrls(log.events, true).isEmpty());
}

// Two inline frames complete as non-top, and the page itself is the third and last completion.
TEST_P(DriverTest, InlineFramesCompleteBeforeTheirPage)
{
    QList<Event> events;
    ASSERT_TRUE(load(driver(), page("iframes.html"), &events));
    EXPECT_EQ(completedUrls(events, false).size(), 2);
    EXPECT_EQ(completedUrls(events, true), QStringList {"/pages/iframes.html"});
    QList<Event> completes;
    for (const Event& e : events)
        if (e.kind == "complete")
            completes << e;
    ASSERT_EQ(completes.size(), 3);
    EXPECT_TRUE(completes.last().top);
}

TEST_P(DriverTest, FrameOfAnotherOriginCompletesButIsNotSearched)
{
    QList<Event> events;
    ASSERT_TRUE(load(driver(), page("crossorigin.html"), &events));
    QStringList frames;
    for (const Event& e : events)
        if (e.kind == "complete" && !e.top)
            frames << e.url.host() + e.url.path();
    // Sorting makes the comparison independent of which frame finished first.
    frames.sort();
    EXPECT_EQ(frames, (QStringList {"127.0.0.1/pages/frame_b.html", "localhost/pages/frame_a.html"}));
    const QList<FrameInfo> info = agent().frames();
    // Both frames are listed, but only the first is reachable, and the find across frames must
    // come back empty.
    ASSERT_EQ(info.size(), 2);
    EXPECT_TRUE(info[0].reachable);
    EXPECT_FALSE(info[1].reachable);
    ElementQuery q;
    q.tags = {"INPUT"};
    q.scope = ElementQuery::Scope::Frames;
    q.where = {{"name", Condition::Op::Equals, "afield", {}, false, false}};
    EXPECT_TRUE(agent().find(q).isEmpty());
}

TEST_P(DriverTest, RedirectCompletesWithTheFinalAddress)
{
    QList<Event> events;
    ASSERT_TRUE(load(driver(), site().url("/redirect?to=/pages/target.html"), &events));
    // Only the final address appears among the top completions, and the /redirect address does
    // not.
    EXPECT_EQ(completedUrls(events, true), QStringList {"/pages/target.html"});
    EXPECT_EQ(driver().url(), page("target.html"));
    EXPECT_EQ(driver().title(), "Target");
}

TEST_P(DriverTest, BackAndForwardCompleteWithoutWaiting)
{
    // A page restored from the back-forward cache still reports its completion.
    open("target.html");
    open("links.html");
    EventLog log(driver());
    driver().back();
    // An explicit limit of 2000 is passed to the wait for the restored page's completion.
    ASSERT_TRUE(log.waitForTopComplete(2000));
}

TEST_P(DriverTest, UnreachableAddressStillCompletes)
{
    // The browser shows its error page; scripts waiting for the load still hear of it.
    QTcpServer closed;
    // Listening and then closing yields a local port that is known to be free, so connecting to it
    // is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/gone.html").arg(closed.serverPort()));
    closed.close();
    EventLog log(driver());
    EXPECT_TRUE(navigateAndWait(driver(), url).ok);
    ASSERT_TRUE(log.waitForTopComplete());
    // A relative URL has no scheme or host, and navigateAndWait must report failure for it.
    EXPECT_FALSE(navigateAndWait(driver(), QUrl("relative/page.html")).ok);
}

TEST_P(DriverTest, HistoryRefreshAndHome)
{
    open("target.html");
    open("links.html");
    EXPECT_EQ(driver().title(), "Links");
    EventLog log(driver());
    driver().back();
    ASSERT_TRUE(log.waitForTopComplete());
    EXPECT_EQ(driver().url(), page("target.html"));
    // Clearing the log before each step makes the next wait see only the new completion, not the
    // one already logged.
    log.clear();
    driver().forward();
    ASSERT_TRUE(log.waitForTopComplete());
    EXPECT_EQ(driver().url(), page("links.html"));
    log.clear();
    const int before = site().requestCount("/pages/links.html");
    driver().refresh();
    ASSERT_TRUE(log.waitForTopComplete());
    // A refresh must go back to the server, so the request count rises by exactly one.
    EXPECT_EQ(site().requestCount("/pages/links.html"), before + 1);
    log.clear();
    driver().setHomePage(page("index.html"));
    driver().goHome();
    ASSERT_TRUE(log.waitForTopComplete());
    EXPECT_EQ(driver().url(), page("index.html"));
}

TEST_P(DriverTest, BusyWhileLoadingUntilStopped)
{
    open("target.html");
    EventLog log(driver());
    // A 20000 ms delay keeps the load open long enough to stop it midway.
    driver().navigate(site().url("/slow?ms=20000"));
    ASSERT_TRUE(log.waitFor([](const Event& e) { return e.kind == "before" && e.url.path() == "/slow"; }));
    // The busy flag may already be set before any further event arrives, so it is also checked
    // directly when waitFor returns false.
    ASSERT_TRUE(log.waitFor([&](const Event&) { return driver().isBusy(); }) || driver().isBusy());
    log.clear();
    driver().stop();
    // Stopping must produce an end event and clear the busy flag.
    ASSERT_TRUE(log.waitFor([](const Event& e) { return e.kind == "end"; }));
    EXPECT_FALSE(driver().isBusy());
}

// Only while asked for, in the document shown and in the next ones: a click made
// with "pass" focused is one that should not have been reported.
TEST_P(DriverTest, PageClickReportsTheFocusedElementWhileAsked)
{
    open("form.html");
    EventLog log(driver());
    // Focuses the named field by script, then clicks the news input, so the click is reported with
    // whichever field holds focus.
    const auto clickWithFocusOn = [this](const char* field) {
        eval(QString("document.getElementsByName('%1')[0].focus(); document.getElementsByName('news')[0].click();")
                 .arg(field));
    };
    // The log keeps earlier clicks, so n is a running total: 1 after the first reported click, 2
    // after the second.
    const auto clicks = [&log](qsizetype n) {
        return log.waitFor([&log, n](const Event&) { return log.of("click").size() >= n; });
    };
    // Reporting is still off here, so this click must not be logged.
    clickWithFocusOn("pass");
    driver().setReportsClicks(true);
    clickWithFocusOn("user");
    ASSERT_TRUE(clicks(1));
    driver().setReportsClicks(false);
    open("form.html");
    clickWithFocusOn("pass");
    // Reporting is turned on before the reload, so it must carry over into the newly loaded
    // document.
    driver().setReportsClicks(true);
    open("form.html");
    clickWithFocusOn("user");
    ASSERT_TRUE(clicks(2));
    driver().setReportsClicks(false);
    // Every logged click must name the user field; any pass entry would mean a click was reported
    // while reporting was off.
    for (const Event& click : log.of("click")) {
        EXPECT_EQ(click.data.value("tagName").toString(), "INPUT");
        EXPECT_EQ(click.data.value("name").toString(), "user");
        EXPECT_EQ(click.data.value("type").toString(), "text");
    }
}

TEST_P(DriverTest, NewWindowIsReportedWithItsAddress)
{
    open("windows.html");
    EventLog log(driver());
    eval("document.getElementById('open').click()");
    ASSERT_TRUE(log.waitFor([](const Event& e) { return e.kind == "newWindow"; }));
    // The new window is reported with the address it was opened with, including opened=1.
    EXPECT_EQ(log.of("newWindow").first().url.query(), "opened=1");
}

TEST_P(DriverTest, PageClosingItsWindowQuits)
{
    // A page may close only a window whose history holds just itself.
    std::unique_ptr<PageDriver> extra = Harness::extraDriver(GetParam(), page("windows.html"));
    ASSERT_TRUE(extra);
    EventLog log(*extra);
    auto [outcome, value] = execScriptAndWait(*extra, "document.getElementById('close').click()");
    ASSERT_TRUE(outcome.ok) << qPrintable(outcome.error);
    // The page closing its own window must surface as a quit event on that driver.
    EXPECT_TRUE(log.waitFor([](const Event& e) { return e.kind == "quit"; }));
}

TEST_P(DriverTest, OnlyLoopbackPortsAreOpen)
{
    open("index.html");
    const QStringList listening = listeningAddressesOfProcessTree();
    ASSERT_FALSE(listening.isEmpty()); // the test site at least
    for (const QString& address : listening)
        EXPECT_TRUE(address.startsWith("127.0.0.1:")) << qPrintable(address);
}

} // namespace

} // namespace quillo::browser::test
