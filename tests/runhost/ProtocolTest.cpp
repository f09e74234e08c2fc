// The page-load protocol on both browsers: OnDocumentComplete per frame and per
// page, script end, errors raised out of page loads, function links.
#include "tests/support/ScriptHarness.h"
#include "core/Session.h"
#include "browser/Waiter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::script;
using namespace quillo::script::test;

namespace {

// Parameterised over the browser kind, so each test runs once on the embedded and once on the
// external browser.
class Protocol : public ::testing::TestWithParam<BrowserKind> {
protected:
    ScriptHarness h {GetParam()};

    // Returns the output lines starting with the prefix, with the prefix cut off; with "doc ", the
    // line "doc x.html" gives "x.html".
    QStringList linesStartingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : h.output())
            if (line.startsWith(prefix))
                out.append(line.mid(prefix.size()));
        return out;
    }
    // -1 when the line is absent, which makes an ordering check fail.
    int lineIndex(const QString& line) const { return int(h.output().indexOf(line)); }
};

// Gives each instantiation a readable name.
std::string kindName(const ::testing::TestParamInfo<BrowserKind>& info)
{
    return info.param == BrowserKind::Embedded ? "Embedded" : "External";
}

// Writes "doc <URL>" at every OnDocumentComplete call, so page loads can be counted from the
// output.
const char* kTraceScript = "program Trace;\n"
                           "procedure OnDocumentComplete(URL : string);\n"
                           "begin\n"
                           "  Memo2.Lines.Add('doc ' + URL);\n"
                           "end;\n"
                           "begin\n"
                           "end.";

} // namespace

TEST_P(Protocol, APageWithTwoFramesCallsTheEventThreeTimes)
{
    ASSERT_TRUE(h.run(kTraceScript));
    // nested.html has two frames: one event per frame and then one for the page, so three lines
    // with the page's address last.
    ASSERT_TRUE(h.load("nested.html"));
    const QStringList docs = linesStartingWith("doc ");
    ASSERT_EQ(docs.size(), 3) << docs.join('\n').toStdString();
    // The first two lines are the frames, in either order.
    EXPECT_EQ(QStringList(docs.mid(0, 2)).filter("frame_").size(), 2);
    EXPECT_TRUE(docs.contains(ScriptHarness::page("frame_b.html").toString()));
    EXPECT_TRUE(docs.contains(ScriptHarness::page("frame_c.html").toString()));
    EXPECT_EQ(docs.last(), ScriptHarness::page("nested.html").toString());
    EXPECT_TRUE(h.errors().isEmpty());
}

TEST_P(Protocol, AttachingAgainInTheEventKeepsTheFramesetsOtherEvents)
{
    // The captured-document rule: a script attaches again to see a new document.
    // Doing so at the first frame's load keeps the page's other loads coming.
    ASSERT_TRUE(h.run("program Again;\n"
                      "var Attached: Boolean;\n"
                      "procedure OnDocumentComplete(URL : string);\n"
                      "begin\n"
                      "  if not Attached then begin\n"
                      "    Attached := True;\n"
                      "    GetActiveBrowserWindow;\n"
                      "    Memo2.Lines.Add('attached ' + URL);\n"
                      "  end;\n"
                      "  Memo2.Lines.Add('doc ' + URL);\n"
                      "end;\n"
                      "begin\n"
                      "  Attached := False;\n"
                      "end."));
    // Calling GetActiveBrowserWindow inside the first event must not drop the frameset's later
    // events: there are still three doc lines.
    ASSERT_TRUE(h.load("nested.html")) << h.output().join('\n').toStdString();
    const QStringList docs = linesStartingWith("doc ");
    ASSERT_EQ(docs.size(), 3) << h.output().join('\n').toStdString();
    EXPECT_TRUE(docs.contains(ScriptHarness::page("frame_b.html").toString()));
    EXPECT_TRUE(docs.contains(ScriptHarness::page("frame_c.html").toString()));
    EXPECT_EQ(docs.last(), ScriptHarness::page("nested.html").toString());
    // No load ran the script in the middle of the attach: the frame it attached
    // in is the first one the script saw through.
    EXPECT_EQ(linesStartingWith("attached "), QStringList {docs.first()}) << h.output().join('\n').toStdString();
    EXPECT_TRUE(h.errors().isEmpty()) << h.errors().join('\n').toStdString();
}

TEST_P(Protocol, ScriptEndTurnsIsPartOfOffUntilTheNextNavigate)
{
    const QString index = ScriptHarness::page("index.html").toString();
    const QString target = ScriptHarness::page("target.html").toString();
    // %1 is index and %2 is target; the event ends the script once index.html loads, and Again
    // navigates to target later.
    ASSERT_TRUE(h.run(QStringLiteral("program Ends;\n"
                                     "procedure OnDocumentComplete(URL : string);\n"
                                     "begin\n"
                                     "  if IsPartOf('a', 'abc') then Memo2.Lines.Add('active ' + URL)\n"
                                     "  else Memo2.Lines.Add('ended ' + URL);\n"
                                     "  if IsPartOf('index.html', URL) then QuilloScriptEnd;\n"
                                     "end;\n"
                                     "procedure Again;\n"
                                     "begin\n"
                                     "  Navigate('%2');\n"
                                     "end;\n"
                                     "begin\n"
                                     "  Navigate('%1');\n"
                                     "end.")
                          .arg(index, target)));
    // Waits until the script has ended, which happens inside the event for index.html.
    ASSERT_TRUE(h.waitForEnd());
    // The main block only started the navigation.
    EXPECT_LT(lineIndex("Successfully executed"), lineIndex("active " + index));
    EXPECT_TRUE(h.host().state().ScriptEnded);

    // Still called after the end, with IsPartOf false.
    ASSERT_TRUE(h.load("links.html"));
    // After the end the event still runs, but IsPartOf('a', 'abc') is false, so the 'ended' branch
    // writes the line.
    EXPECT_EQ(linesStartingWith("ended ").last(), ScriptHarness::page("links.html").toString());

    // Navigate clears the flag.
    const int before = int(h.loads().size());
    // Calls the script's Again procedure directly; its Navigate clears ScriptEnded at once, before
    // the load has finished.
    h.host().PSScript.ExecuteFunction({}, "Again");
    EXPECT_FALSE(h.host().state().ScriptEnded);
    // Waits for a new top-level load record, which also means the event for it has run.
    ASSERT_TRUE(h.waitUntil([&] { return h.loads().size() > before && h.loads().last().top; }));
    // IsPartOf works again, so the event writes 'active' for the target page.
    EXPECT_EQ(linesStartingWith("active ").last(), target);
}

TEST_P(Protocol, ARuntimeErrorInTheEventIsRaisedAtEveryPageLoad)
{
    // Zero stays 0, so each event writes its line and then raises division by zero.
    ASSERT_TRUE(h.run("program Fails;\n"
                      "var Zero: Integer;\n"
                      "procedure OnDocumentComplete(URL : string);\n"
                      "begin\n"
                      "  Memo2.Lines.Add('doc ' + URL);\n"
                      "  Zero := 10 div Zero;\n"
                      "end;\n"
                      "begin\n"
                      "  Zero := 0;\n"
                      "end."));
    ASSERT_TRUE(h.load("target.html"));
    // One error per page load, carrying the engine's text only.
    ASSERT_EQ(h.errors().size(), 1);
    const QString text = h.errors().first();
    EXPECT_EQ(text, "Division by zero");
    ASSERT_TRUE(h.load("links.html"));
    // The same error again at the second load: a failed event does not stop later events.
    EXPECT_EQ(h.errors(), (QStringList {text, text}));
    EXPECT_EQ(linesStartingWith("doc ").size(), 2);
    // The application's error box shows the engine's text.
    ASSERT_GE(h.prompts().records().size(), 2);
    EXPECT_EQ(h.prompts().records().last().text, text);
    EXPECT_EQ(h.prompts().records().last().messageKind, MessageKind::Error);
}

TEST_P(Protocol, AMisdeclaredEventIsAnErrorOfThePageLoadAndAMissingOneIsNoError)
{
    // A script that did not compile gets no page loads: its errors were said once;
    // a program without OnDocumentComplete does not listen for them.
    struct Case {
        const char* script;
        bool compiles;
        QString error;
    };
    // A script without the event gets no error; a wrong parameter count is reported at the load; a
    // script that failed to compile gets no event at all.
    const QList<Case> cases = {
        {"program NoEvent;\nbegin\nend.", true, ""},
        {"program NoParams;\nprocedure OnDocumentComplete;\nbegin\nend;\nbegin\nend.", true, "Too many parameters"},
        {"program TwoParams;\nprocedure OnDocumentComplete(URL, Frame: string);\nbegin\nend;\nbegin\nend.", true,
         "Not enough parameters"},
        {"program Broken;\nprocedure OnDocumentComplete(URL : string);\nbegin\nend;\nbegin\n  Nothing;\nend.", false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(h.compile(c.script), c.compiles);
        const qsizetype before = h.errors().size();
        ASSERT_TRUE(h.load("target.html"));
        // Exactly one new error for a misdeclared event, none otherwise.
        ASSERT_EQ(h.errors().size(), before + (c.error.isEmpty() ? 0 : 1));
        if (!c.error.isEmpty()) {
            EXPECT_EQ(h.errors().last(), c.error);
        }
    }
}

TEST_P(Protocol, AFollowedFunctionLinkRestartsTheSelectedScript)
{
    // The selection is fixed on Links.nbs in the generic root.
    struct OneNode : ScriptTreeView {
        int selectedCount() const override { return 1; }
        QStringList selectedNodeCaptions(int) const override { return {"Links.nbs", "Generic"}; }
    } tree;
    QTemporaryDir dir;
    // Points the generic root at the temporary directory, where the selected script is written.
    GenericDir = dir.path() + "/";
    QFile file(GenericDir + "Links.nbs");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // When the script is restarted by a followed link, GetSelectedFunction is the link's address
    // and IsLastScript is expected to be true.
    file.write("program Links;\r\n"
               "begin\r\n"
               "  QuilloFunction('Target page', 'target.html');\r\n"
               "  if IsLastScript then Memo2.Lines.Add('chosen ' + GetSelectedFunction);\r\n"
               "end.\r\n");
    file.close();
    // The function page's links are local pages.
    QFile local(dir.filePath("target.html"));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("<html><head><title>Target</title></head><body>target</body></html>");
    local.close();
    h.host().ScriptTree = &tree;
    // Listed in upper case, yet loading the local target.html matches it and SelectedFunction is
    // expected as "target.html".
    h.host().FunctionAddresses = {"TARGET.HTML", "other.html"};
    // Loading the local file whose name is a function address reruns the selected script; the
    // output is that whole run.
    ASSERT_TRUE(h.loadUrl(QUrl::fromLocalFile(local.fileName())));
    EXPECT_EQ(h.host().state().SelectedFunction, "target.html");
    EXPECT_EQ(h.output(),
              (QStringList {"Compiling...", "Compiled successfully", "chosen target.html", "Successfully executed"}));
    // A page that is not a function link leaves the script alone, and so does a
    // web page that merely has the same name.
    h.host().Memo2->clear();
    // links.html is not a function address, and the site's target.html is a web page with the same
    // file name: neither reruns the script.
    ASSERT_TRUE(h.load("links.html"));
    ASSERT_TRUE(h.load("target.html"));
    EXPECT_TRUE(h.output().isEmpty());
}

TEST_P(Protocol, AClickOnAFunctionLinkWhoseFileIsMissingRunsTheScript)
{
    struct OneNode : ScriptTreeView {
        int selectedCount() const override { return 1; }
        QStringList selectedNodeCaptions(int) const override { return {"Missing.nbs", "Generic"}; }
    } tree;
    QTemporaryDir dir;
    GenericDir = dir.path() + "/";
    QFile file(GenericDir + "Missing.nbs");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("program Missing;\r\n"
               "begin\r\n"
               "  QuilloFunction('Missing page', 'missing.htm');\r\n"
               "  Memo2.Lines.Add('chosen ' + GetSelectedFunction);\r\n"
               "end.\r\n");
    file.close();
    // A function page as the main window writes it; no file of the link's name.
    QFile links(dir.filePath("functions.html"));
    ASSERT_TRUE(links.open(QIODevice::WriteOnly));
    // The link targets _parent and points to a file that does not exist; loading this function
    // page itself runs nothing.
    links.write("<html><body><a target=\"_parent\" href=missing.htm>Missing page</a><BR></body></html>");
    links.close();
    const QUrl missing = QUrl::fromLocalFile(dir.filePath("missing.htm"));
    ASSERT_FALSE(QFile::exists(missing.toLocalFile()));
    h.host().ScriptTree = &tree;
    h.host().FunctionAddresses = {"missing.htm"};
    ASSERT_TRUE(h.loadUrl(QUrl::fromLocalFile(links.fileName())));
    EXPECT_TRUE(h.output().filter("chosen").isEmpty()) << h.output().join('\n').toStdString();
    h.host().Memo2->clear();

    // The browser shows its error page; the page load names the link's address.
    const qsizetype before = h.loads().size();
    // The browser shows its error page for the missing file, but the load still reports the link's
    // file URL, so the script reruns with that selection.
    EXPECT_TRUE(browser::execScriptAndWait(h.browser(), "document.links[0].click()").first.ok);
    ASSERT_TRUE(h.waitUntil([&] { return h.output().contains("chosen missing.htm"); }))
        << h.output().join('\n').toStdString();
    EXPECT_EQ(h.host().state().SelectedFunction, "missing.htm");
    ASSERT_GT(h.loads().size(), before);
    EXPECT_EQ(h.loads().last().address, missing.toString());
    EXPECT_TRUE(h.loads().last().top);
    EXPECT_EQ(h.browser().url(), missing);
    EXPECT_TRUE(h.errors().isEmpty()) << h.errors().join('\n').toStdString();
}

TEST_P(Protocol, GoToUrlFailsOnARefusedAddressWhileNavigateIgnoresIt)
{
    // Navigate on an address that cannot be parsed is ignored and the run succeeds.
    ASSERT_TRUE(h.run("program Bad;\nbegin\n  Navigate('http://[zz]/');\nend."));
    EXPECT_EQ(h.output().last(), "Successfully executed");
    ASSERT_TRUE(h.compile("program Bad;\nbegin\n  GoToURL('http://[zz]/');\n  Memo2.Lines.Add('after');\nend."));
    EXPECT_FALSE(h.host().ExecuteScript()) << h.output().join('\n').toStdString();
    EXPECT_FALSE(h.output().contains("after"));
    EXPECT_TRUE(h.output().last().contains("(3,3) Runtime error: ")) << h.output().last().toStdString();
    // A good address loads and the script goes on.
    const QString target = ScriptHarness::page("target.html").toString();
    ASSERT_TRUE(
        h.run(QStringLiteral("program Good;\nbegin\n  GoToURL('%1');\n  Memo2.Lines.Add('after');\nend.").arg(target)));
    EXPECT_TRUE(h.output().contains("after"));
    ASSERT_TRUE(h.waitUntil([&] { return !h.loads().isEmpty() && h.loads().last().address == target; }));
}

TEST_P(Protocol, APageLoadWhileAStoppedRunStillWaitsIsNotDelivered)
{
    // The main block waits in a download (not a Sleep, which a stop ends at once).
    QTemporaryDir dir;
    // The download is expected to still be running when the timer below fires.
    const QString slow = ScriptHarness::site().url("/slow?ms=2500").toString();
    ASSERT_TRUE(h.compile(QStringLiteral("program Waits;\n"
                                         "procedure OnDocumentComplete(URL : string);\n"
                                         "begin\n"
                                         "  Memo2.Lines.Add('page ' + URL);\n"
                                         "end;\n"
                                         "begin\n"
                                         "  GetURLFile('%1', '%2');\n"
                                         "  Memo2.Lines.Add('after the download');\n"
                                         "end.")
                              .arg(dir.filePath("slow.html"), slow)));
    // After 500 the run is stopped while it waits, and a page load is started; the expected output
    // has no "page" line, so the stopped run gets no event.
    QTimer::singleShot(500, &h.host(), [this] {
        EXPECT_TRUE(h.host().StopWaitingRun());
        h.browser().navigate(ScriptHarness::page("target.html"));
    });
    // The stopped run returns false, its last line begins "Script stopped", and no error box is
    // raised.
    EXPECT_FALSE(h.host().ExecuteScript());
    EXPECT_FALSE(h.output().join('\n').contains("page ")) << h.output().join('\n').toStdString();
    EXPECT_FALSE(h.output().contains("after the download"));
    EXPECT_TRUE(h.output().last().startsWith("Script stopped")) << h.output().last().toStdString();
    EXPECT_TRUE(h.errors().isEmpty()) << h.errors().join('\n').toStdString();
}

// Instantiates every TEST_P of Protocol for both browser kinds, including those defined below this
// line.
INSTANTIATE_TEST_SUITE_P(Browsers, Protocol, ::testing::Values(BrowserKind::Embedded, BrowserKind::External), kindName);

TEST_P(Protocol, AFailedPageLoadWhileTheMainBlockWaitsIsNotTheMainBlocksError)
{
    const QString target = ScriptHarness::page("target.html").toString();
    // The event divides by zero while the main block sleeps after starting the navigation.
    ASSERT_TRUE(h.compile(QStringLiteral("program Waits;\n"
                                         "var Zero: Integer;\n"
                                         "procedure OnDocumentComplete(URL : string);\n"
                                         "begin\n"
                                         "  Zero := 1 div Zero;\n"
                                         "end;\n"
                                         "begin\n"
                                         "  Zero := 0;\n"
                                         "  Navigate('%1');\n"
                                         "  Sleep(1500);\n"
                                         "  Memo2.Lines.Add('woke');\n"
                                         "end.")
                              .arg(target)));
    // The main block still succeeds: the event's error goes to errors, and the run wakes and
    // writes 'woke' before the success line.
    EXPECT_TRUE(h.host().ExecuteScript()) << h.output().join('\n').toStdString();
    EXPECT_FALSE(h.errors().isEmpty());
    EXPECT_EQ(h.output().mid(h.output().size() - 2), (QStringList {"woke", "Successfully executed"}));
}

TEST_P(Protocol, AFunctionLinkFollowedWhileTheRunWaitsReplacesThatRun)
{
    struct OneNode : ScriptTreeView {
        int selectedCount() const override { return 1; }
        QStringList selectedNodeCaptions(int) const override { return {"Waits.nbs", "Generic"}; }
    } tree;
    QTemporaryDir dir;
    GenericDir = dir.path() + "/";
    QFile file(GenericDir + "Waits.nbs");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // With no selection the main block navigates to the function address and sleeps 60000; that
    // load reruns the script with a selection, which writes 'chosen'.
    file.write(QStringLiteral("program Waits;\r\n"
                              "procedure OnDocumentComplete(URL : string);\r\n"
                              "begin\r\n"
                              "end;\r\n"
                              "begin\r\n"
                              "  if GetSelectedFunction = '' then begin\r\n"
                              "    Navigate('%1');\r\n"
                              "    Sleep(60000);\r\n"
                              "    Memo2.Lines.Add('woke');\r\n"
                              "  end else\r\n"
                              "    Memo2.Lines.Add('chosen ' + GetSelectedFunction);\r\n"
                              "end.\r\n")
                   .arg(QUrl::fromLocalFile(GenericDir + "target.html").toString())
                   .toUtf8());
    file.close();
    QFile local(GenericDir + "target.html");
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("<html><head><title>Target</title></head><body>target</body></html>");
    local.close();
    h.host().ScriptTree = &tree;
    h.host().FunctionAddresses = {"target.html"};
    // The main window's Run resets the browser choice; the attached window's runs keep it.
    h.host().runHost().runSelected(&tree,
                                   GetParam() == BrowserKind::Embedded ? RunBrowser::Embedded : RunBrowser::AsIs);
    // The rerun finishes while the waiting run never writes 'woke': the followed link replaced the
    // run that was waiting.
    ASSERT_TRUE(h.waitUntil([&] { return h.output().contains("chosen target.html"); }))
        << h.output().join('\n').toStdString();
    EXPECT_FALSE(h.output().contains("woke"));
    EXPECT_TRUE(h.errors().isEmpty()) << h.errors().join('\n').toStdString();
    EXPECT_EQ(h.output().last(), "Successfully executed");
}
