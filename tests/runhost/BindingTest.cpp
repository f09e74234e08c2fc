// Binding the script functions to the stand-alone browser's windows.
#include "core/PlugIn.h"
#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsConnection.h"
#include "browser/DevToolsDriver.h"
#include "tests/support/ScriptHarness.h"
#include "core/Session.h"
#include "browser/Waiter.h"

#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::script;
using namespace quillo::script::test;

namespace {

// Fixture whose harness uses the external browser kind, so each test drives windows of a
// stand-alone browser instance over its debugging connection.
class ExternalBinding : public ::testing::Test {
protected:
    ScriptHarness h {BrowserKind::External};

    // Dereferences the first instance without a check, so it relies on the harness having started
    // at least one external instance.
    browser::DevToolsBrowser& standalone() { return *h.host().externalBrowserInstances().first(); }
    // Counts the instance's page targets; the tests compare this number before and after a script
    // call to see whether a window was opened.
    int windowCount() { return int(standalone().pageTargets().size()); }
    ::testing::AssertionResult runLine(const QString& statements)
    {
        // Wraps the statements in a minimal program named Bind so single calls can be tested; on
        // failure the output pane lines become the assertion message, which shows the compile or
        // runtime error.
        if (h.run("program Bind;\nbegin\n" + statements + "\nend."))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << h.output().join('\n').toStdString();
    }
};

} // namespace

TEST_F(ExternalBinding, SetExecuteBrowserOpensTheHomePageOnlyFromTheEmbeddedBrowser)
{
    // The home page is the address the new window is expected to show afterwards.
    CurrentHomePage = ScriptHarness::page("index.html").toString();
    // Starting from the embedded choice is what makes the first switch to 'ie' open a window.
    h.host().state().ExecuteBrowser = ebEmbedded;
    const int windows = windowCount();
    // SetExecuteBrowser('ie') is called twice, yet the count afterwards is windows + 1: only the
    // call made while the embedded browser was chosen opens the home page.
    ASSERT_TRUE(runLine("  SetExecuteBrowser('ie');\n"
                        "  if IsExecuteScriptIE then Memo2.Lines.Add('ie');\n"
                        "  SetExecuteBrowser('ie');"));
    EXPECT_TRUE(h.output().contains("ie"));
    EXPECT_EQ(windowCount(), windows + 1);
    ASSERT_NE(h.host().ExternalBrowser(), nullptr);
    EXPECT_EQ(h.host().ExternalBrowser()->url().toString(), CurrentHomePage);
    EXPECT_NE(h.host().documentPage(), nullptr);
    EXPECT_EQ(h.host().state().ExecuteBrowser, ebExternal);

    // Switching back makes the script browser the document page again, but the window stays open:
    // the count is still windows + 1.
    ASSERT_TRUE(runLine("  SetExecuteBrowser('Embedded');\n"
                        "  if not IsExecuteScriptIE then Memo2.Lines.Add('embedded');"));
    EXPECT_TRUE(h.output().contains("embedded"));
    EXPECT_EQ(h.host().documentPage(), h.host().ScriptBrowser());
    EXPECT_EQ(windowCount(), windows + 1);
}

TEST_F(ExternalBinding, PageFunctionsFollowTheAttachedWindowToItsNextPage)
{
    // Loading through the harness on the external kind leaves the external window attached, so it
    // is the document page before any script call.
    ASSERT_TRUE(h.load("form.html"));
    EXPECT_TRUE(h.host().ExternalDocument());
    EXPECT_EQ(h.host().documentPage(), h.host().ExternalBrowser());

    ASSERT_TRUE(runLine("  if Fill('user', 'Bob') then Memo2.Lines.Add('filled');"));
    EXPECT_TRUE(h.output().contains("filled"));
    // No attaching again: the page loaded next is the one the functions act on.
    const QString target = ScriptHarness::page("target.html").toString();
    ASSERT_TRUE(runLine("  Navigate('" + target + "');"));
    // Navigate returns before the page has loaded, so the test polls the harness's load records
    // until the last one has the target address.
    ASSERT_TRUE(h.waitUntil([&] { return !h.loads().isEmpty() && h.loads().last().address == target; }));
    ASSERT_TRUE(runLine("  if HyperLinkExists('Back to links') then Memo2.Lines.Add('found');"));
    EXPECT_TRUE(h.output().contains("found"));
    EXPECT_TRUE(h.host().ExternalDocument());
    EXPECT_EQ(h.host().documentPage(), h.host().ExternalBrowser());

    // Attaching again still works and finds the same window.
    ASSERT_TRUE(runLine("  GetActiveBrowserWindow;\n  if IsExecuteScriptIE then Memo2.Lines.Add('ie');\n"
                        "  if HyperLinkExists('Back to links') then Memo2.Lines.Add('found again');"));
    EXPECT_TRUE(h.output().contains("ie"));
    EXPECT_TRUE(h.output().contains("found again"));
    EXPECT_EQ(h.host().ExternalBrowser()->url().toString(), target);
}

TEST_F(ExternalBinding, TheLastWindowWithoutAWebDocumentLeavesNoDocument)
{
    QString error;
    // Opens a browser-internal page in the stand-alone instance; an empty id means the call failed
    // and error holds the reason.
    const QString id = standalone().openPage(QUrl("chrome://version/"), &error);
    ASSERT_FALSE(id.isEmpty()) << error.toStdString();
    // The predicate never holds, so this waits out the whole 500 limit and gives the new target
    // time to register before the script attaches.
    h.waitUntil([&] { return false; }, 500);
    // Attaching lands on the internal page, as the address check below shows; HyperLinkExists
    // finds nothing there, even for text the page shows.
    ASSERT_TRUE(runLine("  GetActiveBrowserWindow;\n  if IsExecuteScriptIE then Memo2.Lines.Add('ie');\n"
                        "  if not HyperLinkExists('Version') then Memo2.Lines.Add('not found');"));
    EXPECT_TRUE(h.output().contains("ie"));
    EXPECT_TRUE(h.output().contains("not found"));
    ASSERT_NE(h.host().ExternalBrowser(), nullptr);
    EXPECT_EQ(h.host().ExternalBrowser()->url().toString(), "chrome://version/");
    // A window is attached but there is no web document: ExternalDocument is false and
    // documentPage is null, while the choice stays external.
    EXPECT_FALSE(h.host().ExternalDocument());
    EXPECT_EQ(h.host().documentPage(), nullptr);
    EXPECT_EQ(h.host().state().ExecuteBrowser, ebExternal);
}

TEST_F(ExternalBinding, OpenInternetExplorerStartsANewInstanceAtEveryCall)
{
    const QString target = ScriptHarness::page("target.html").toString();
    const qsizetype instances = h.host().externalBrowserInstances().size();
    // Two calls in one run; the count must grow by two, one new instance per call.
    ASSERT_TRUE(runLine("  OpenInternetExplorer('" + target + "');\n  OpenInternetExplorer('" + target + "');"));
    const QList<browser::DevToolsBrowser*> all = h.host().externalBrowserInstances();
    ASSERT_EQ(all.size(), instances + 2);
    ASSERT_NE(h.host().ExternalBrowser(), nullptr);
    // The attached page driver belongs to the last instance started, which is the second call's.
    EXPECT_EQ(h.host().ExternalBrowser()->parent(), all.last());
    EXPECT_EQ(h.host().state().ExecuteBrowser, ebExternal);
    // The page loads asynchronously, so its address is polled rather than read once.
    ASSERT_TRUE(h.waitUntil([&] { return h.host().ExternalBrowser()->url().toString() == target; }));
}

TEST_F(ExternalBinding, QuitAndNewWindowAskToHideThePluginBar)
{
    ASSERT_TRUE(h.load("windows.html"));
    browser::PageDriver* page = h.host().ExternalBrowser();
    ASSERT_NE(page, nullptr);
    // Records each bar id the page asks to hide; the host object is the connection's context, so
    // the lambda is disconnected when it goes.
    QStringList hide;
    QObject::connect(page, &browser::PageDriver::barHideRequested, h.host().hostObject(),
                     [&hide](const QString& id) { hide.append(id); });

    int opened = 0;
    QObject::connect(page, &browser::PageDriver::newWindow, h.host().hostObject(), [&opened] { ++opened; });
    // Clicks the page's 'open' element and waits until the newWindow count passes its value from
    // before the click, so each call waits for its own window.
    const auto openWindow = [&] {
        const int before = opened;
        browser::execScriptAndWait(*page, "document.getElementById('open').click()");
        return h.waitUntil([&] { return opened > before; });
    };
    // With HostMode 0 a new window asks for nothing; with HostMode 1 it asks once, for
    // kPluginBarId.
    HostMode = 0;
    ASSERT_TRUE(openWindow());
    EXPECT_EQ(hide.count(), 0);
    HostMode = 1;
    ASSERT_TRUE(openWindow());
    ASSERT_EQ(hide.count(), 1);
    EXPECT_EQ(hide.at(0), kPluginBarId);
    // HostMode is back at 0 yet a second hide request is expected below, so closing the window
    // asks for it without depending on that setting.
    HostMode = 0;
    // The window goes away: quit.
    QString error;
    // Closes the attached page's target through the debugging protocol, as when the user closes
    // the window; the cast gives access to the target id.
    standalone().connection()->call(
        "Target.closeTarget", {{"targetId", static_cast<browser::DevToolsDriver*>(page)->targetId()}}, {}, &error);
    EXPECT_TRUE(h.waitUntil([&] { return hide.count() == 2; })) << error.toStdString();
}
