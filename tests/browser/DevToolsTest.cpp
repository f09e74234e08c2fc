// What only the stand-alone browser has: its process, its page windows and attaching.
#include "tests/browser/BrowserHarness.h"
#include "tests/browser/ListeningSockets.h"

#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsConnection.h"
#include "browser/DevToolsDriver.h"
#include "browser/DevToolsTransport.h"
#include "browser/PageAgent.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>

namespace quillo::browser::test {

namespace {

// Checks the defaults (binary, pipe endpoint, port 0, profile path) and the arguments for both
// endpoints. Each endpoint gets its own flags and not the other's, plus the common flags.
TEST(DevToolsBrowserTest, LaunchArgumentsAndDefaults)
{
    const ChromiumConfig defaults;
    EXPECT_EQ(defaults.binary, "chromium");
    EXPECT_EQ(defaults.endpoint, DevToolsEndpoint::Pipe); // no endpoint another user can reach
    EXPECT_EQ(defaults.port, 0);                          // never a port another program may hold
    EXPECT_TRUE(defaults.profileDir.endsWith("/quillo/chromium-profile"));
    const struct {
        DevToolsEndpoint endpoint;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {DevToolsEndpoint::Pipe,
         {"--remote-debugging-pipe"},
         {"--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1"}},
        {DevToolsEndpoint::Port,
         {"--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1"},
         {"--remote-debugging-pipe"}},
    };
    for (const auto& c : cases) {
        ChromiumConfig config;
        config.endpoint = c.endpoint;
        config.port = 0;
        config.profileDir = "/tmp/p";
        const QStringList args = ChromiumProcess::arguments(config);
        for (const QString& flag :
             c.present + QStringList {"--user-data-dir=/tmp/p", "--no-first-run", "--disable-background-networking",
                                      "--disable-component-update", "--disable-sync", "--disable-quic"})
            EXPECT_TRUE(args.contains(flag)) << qPrintable(flag);
        for (const QString& flag : c.absent)
            EXPECT_FALSE(args.contains(flag)) << qPrintable(flag);
        // --no-sandbox is present exactly when the effective user is root.
        EXPECT_EQ(args.contains("--no-sandbox"), ::geteuid() == 0);
        // headless is left unset in these configs, so the headless flag must be absent.
        EXPECT_FALSE(args.contains("--headless=new"));
    }
}

// Chromium reads only the last --enable-features and --disable-features: lists
// given more than once (the program's and the settings') are joined into one.
TEST(DevToolsBrowserTest, FeatureListsGivenMoreThanOnceAreJoined)
{
    // Repeated feature switches become one per kind, in first-seen order, with duplicates dropped.
    // Tracing the second case: A,B then C,A gives A,B,C.
    const struct {
        QStringList extra;
        QStringList expected; // the feature switches, in order
    } cases[] = {
        {{"--disable-features=A,B"}, {"--disable-features=A,B"}},
        {{"--disable-features=A,B", "--mute-audio", "--disable-features=C,A"}, {"--disable-features=A,B,C"}},
        {{"--enable-features=X", "--disable-features=A", "--enable-features=Y,X", "--disable-features=B"},
         {"--enable-features=X,Y", "--disable-features=A,B"}},
        {{"--mute-audio"}, {}},
    };
    for (const auto& c : cases) {
        ChromiumConfig config;
        config.profileDir = "/tmp/p";
        config.extraArguments = c.extra;
        const QStringList args = ChromiumProcess::arguments(config);
        QStringList features;
        for (const QString& a : args)
            if (a.startsWith("--enable-features=") || a.startsWith("--disable-features="))
                features << a;
        EXPECT_EQ(features, c.expected) << qPrintable(args.join(' '));
        EXPECT_EQ(args.contains("--mute-audio"), c.extra.contains("--mute-audio"));
        // Extra arguments are placed before the start address, never after it.
        EXPECT_EQ(args.last(), "about:blank"); // the start address stays last
    }
}

TEST(DevToolsBrowserTest, ABrowserStartedHereListensOnNoPortUnlessAskedFor)
{
    const struct {
        DevToolsEndpoint endpoint;
        bool listens;
    } cases[] = {{DevToolsEndpoint::Pipe, false}, {DevToolsEndpoint::Port, true}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ChromiumConfig config;
        config.endpoint = c.endpoint;
        config.profileDir = dir.path();
        config.headless = true;
        QString error;
        auto browser = DevToolsBrowser::launch(config, &error);
        ASSERT_TRUE(browser) << qPrintable(error);
        // The browser works: a page opens and its agent answers.
        const QUrl url = Harness::site().url("/pages/links.html");
        const QString id = browser->openPage(url, &error);
        DevToolsDriver* driver = id.isEmpty() ? nullptr : browser->attach(id, &error);
        ASSERT_TRUE(driver) << qPrintable(error);
        ASSERT_TRUE(waitUntilLoaded(*driver, url));
        // Sockets are listed only after a page has loaded through the browser.
        const QStringList listening = listeningAddressesOf(browser->process()->processId());
        EXPECT_EQ(ChromiumProcess::readActivePort(dir.path()).isValid(), c.listens);
        if (c.listens) {
            ASSERT_EQ(listening.size(), 1) << qPrintable(listening.join(' '));
            EXPECT_TRUE(listening[0].startsWith("127.0.0.1:")) << qPrintable(listening[0]);
        } else {
            EXPECT_TRUE(listening.isEmpty()) << qPrintable(listening.join(' '));
        }
        browser->close();
        EXPECT_FALSE(browser->process()->isRunning());
    }
}

TEST(DevToolsBrowserTest, MissingBinaryIsAClearError)
{
    QTemporaryDir dir;
    ChromiumConfig config;
    config.binary = dir.filePath("no-such-browser");
    config.profileDir = dir.path();
    QString error;
    // launch returns null for a binary that does not exist, and the error names the path.
    EXPECT_EQ(DevToolsBrowser::launch(config, &error), nullptr);
    EXPECT_TRUE(error.contains("no-such-browser")) << qPrintable(error);
}

// The set-up's last answer (the frame tree) and a navigation the browser
// reported right after it can arrive in one read: the page shows the
// navigation's address, not the older one of the tree.
TEST(DevToolsBrowserTest, ANavigationThatArrivesWithTheSetUpsLastAnswerIsKept)
{
    // The fake transport answers each command with an empty result. Page.getFrameTree is the
    // exception: it returns tab at about:blank, followed in the same event-loop turn by a
    // frameNavigated event to /next.
    RelayTransport* relay = nullptr;
    auto transport = std::make_unique<RelayTransport>([&relay](const QByteArray& json) {
        const QJsonObject command = QJsonDocument::fromJson(json).object();
        const int id = command.value("id").toInt();
        const QString method = command.value("method").toString();
        // singleShot 0 delivers each answer on a later event-loop turn, after the send has
        // returned.
        QTimer::singleShot(0, [&relay, id, method] {
            QJsonObject result;
            if (method == "Page.getFrameTree")
                result = {{"frameTree", QJsonObject {{"frame", QJsonObject {{"id", "tab"}, {"url", "about:blank"}}}}}};
            relay->deliver(QJsonDocument(QJsonObject {{"id", id}, {"result", result}}).toJson(QJsonDocument::Compact));
            if (method == "Page.getFrameTree")
                relay->deliver(QJsonDocument(QJsonObject {
                                                 {"method", "Page.frameNavigated"},
                                                 {"params", QJsonObject {{"frame", QJsonObject {{"id", "tab"},
                                                                                              {"url", "http://127.0.0.1/next"}}}}},
                                             })
                                   .toJson(QJsonDocument::Compact));
        });
    });
    // The lambda reads relay by reference, and it only runs after this assignment.
    relay = transport.get();
    auto browser = DevToolsBrowser::overTab(std::move(transport), PageTarget {"tab", QUrl("about:blank"), {}, {}});
    QString error;
    DevToolsDriver* driver = browser->attach("tab", &error);
    ASSERT_TRUE(driver) << qPrintable(error);
    // The frame tree said about:blank, but the navigation delivered right after it must win.
    EXPECT_EQ(driver->url().toString(), "http://127.0.0.1/next");
}

// Launches with a port endpoint and opens two pages, so pageTargets lists three in creation order.
// The test attaches to the second page and finds eight links through the agent. connectOrLaunch
// with the same config then finds the running browser and its targets.
TEST(DevToolsBrowserTest, PageWindowsInCreationOrderAndReconnect)
{
    QTemporaryDir dir;
    ChromiumConfig config;
    // As the user's browser: a later connection finds it through its profile.
    config.endpoint = DevToolsEndpoint::Port;
    config.port = 0;
    config.profileDir = dir.path();
    config.headless = true;
    QString error;
    auto browser = DevToolsBrowser::launch(config, &error);
    ASSERT_TRUE(browser) << qPrintable(error);
    ASSERT_EQ(browser->pageTargets().size(), 1);
    const QString first = browser->pageTargets()[0].id;
    const QString second = browser->openPage(Harness::site().url("/pages/links.html"), &error);
    const QString third = browser->openPage(Harness::site().url("/pages/tables.html"), &error);
    ASSERT_FALSE(third.isEmpty()) << qPrintable(error);
    QStringList ids;
    for (const PageTarget& t : browser->pageTargets())
        ids << t.id;
    EXPECT_EQ(ids, (QStringList {first, second, third}));

    DevToolsDriver* driver = browser->attach(second, &error);
    ASSERT_TRUE(driver) << qPrintable(error);
    // The page loaded before attaching.
    ASSERT_TRUE(waitUntilLoaded(*driver, Harness::site().url("/pages/links.html")));
    PageAgent agent(*driver);
    ElementQuery links;
    links.tags = {"A"};
    links.firstOnly = false;
    EXPECT_EQ(agent.find(links).size(), 8); // the agent reaches a page loaded before attaching

    // A second connection finds the same browser through the profile and sees its windows.
    auto again = DevToolsBrowser::connectOrLaunch(config, &error);
    ASSERT_TRUE(again) << qPrintable(error);
    // A null process shows this object connected to the running browser rather than launching one.
    EXPECT_EQ(again->process(), nullptr);
    QStringList againIds;
    for (const PageTarget& t : again->pageTargets())
        againIds << t.id;
    EXPECT_EQ(againIds.join(' '), ids.join(' '));
    again.reset();

    EventLog log(*driver);
    browser->close();
    EXPECT_FALSE(browser->process()->isRunning());
    // quit is counted right after close, with no waiting.
    EXPECT_EQ(log.of("quit").size(), 1); // the attached page reports the browser's end
}

// Kills the browser with SIGKILL and waits until /proc shows it as a zombie. Then a command must
// fail, the connection must report closed, and the attached driver must report quit.
TEST(DevToolsBrowserTest, ABrowserThatDiesIsAClosedConnection)
{
    QTemporaryDir dir;
    ChromiumConfig config;
    config.profileDir = dir.path();
    config.headless = true;
    QString error;
    auto browser = DevToolsBrowser::launch(config, &error);
    ASSERT_TRUE(browser) << qPrintable(error);
    DevToolsDriver* driver = browser->attach(browser->pageTargets().value(0).id, &error);
    ASSERT_TRUE(driver) << qPrintable(error);
    EventLog log(*driver);
    const QString pid = QString::number(browser->process()->processId());
    ::kill(pid_t(pid.toLongLong()), SIGKILL);
    // Gone, before this program has heard of it: the next command meets a pipe
    // nobody reads.
    bool dead = false;
    // Up to 1000 tries, 10 ms apart.
    for (int i = 0; i < 1000 && !dead; ++i) {
        QFile stat("/proc/" + pid + "/stat");
        // The state field of /proc stat follows the closing parenthesis of the command name.
        // Splitting at ')' and taking the last part copes with parentheses in the name, and " Z"
        // marks a killed process not yet reaped.
        dead = stat.open(QIODevice::ReadOnly) && stat.readAll().split(')').last().startsWith(" Z");
        if (!dead)
            ::usleep(10000);
    }
    ASSERT_TRUE(dead);
    browser->connection()->call("Browser.getVersion", {}, {}, &error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(browser->isConnected());
    // quit may come only after the failed command, so it is awaited rather than counted.
    EXPECT_TRUE(log.waitFor([](const Event& e) { return e.kind == "quit"; }));
}

} // namespace

} // namespace quillo::browser::test
