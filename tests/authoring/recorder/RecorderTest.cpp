// The recording engine on both browsers, driven by real mouse clicks and typing in
// pages of the local test site.
#include "recording/RecordingEngine.h"
#include "tests/support/ScriptHarness.h"
#include "tests/authoring/recorder/UserInput.h"
#include "core/UrlText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quillo;
using namespace quillo::script;
using namespace quillo::script::test;
using quillo::recorder::test::UserInput;

namespace {

// Each test runs once per BrowserKind; the instantiation at the end names the runs Embedded and
// External.
class RecorderTest : public ::testing::TestWithParam<BrowserKind> {
protected:
    void SetUp() override
    {
        harness = std::make_unique<ScriptHarness>(GetParam());
        page = &harness->browser();
        // lines is declared before engine, so it is constructed first and destroyed last, and
        // outlives the engine that writes into it.
        engine = std::make_unique<RecordingEngine>(lines);
        engine->setBrowser(page);
        // Page loads reach the engine only while it is recording, so loads before BeginRecording
        // or after StopRecording add no block.
        QObject::connect(page, &browser::PageDriver::documentComplete, engine.get(), [this](const QUrl& url, bool top) {
            if (engine->Recording)
                engine->RecordPageLoad(url, top);
        });
        input = std::make_unique<UserInput>(*page);
    }

    // Starts a recording on the page and waits until its fields are taken.
    void start(const QString& pageName)
    {
        // Recording begins before the navigation so that the first documentComplete is already
        // recorded.
        engine->BeginRecording();
        page->navigate(ScriptHarness::page(pageName));
        // A positive InsertionLine and a non-empty LoadSnapshot show that the first page's block
        // and its field snapshot exist; the tests wait for both before any clicking or typing.
        ASSERT_TRUE(
            ScriptHarness::waitUntil([&] { return engine->InsertionLine > 0 && !engine->LoadSnapshot.isEmpty(); }));
    }

    bool waitForLine(const QString& text)
    {
        // FindLastLine returns a negative index while no line holds the text.
        return ScriptHarness::waitUntil([&] { return FindLastLine(lines, text) >= 0; });
    }

    // The lines of step n's block.
    QStringList block(int step) const
    {
        // Takes the first header that starts with "  if (Step = n) and ", skips that header and
        // its "    begin" line, and collects trimmed lines up to "    end;". For step 1 of the
        // first test, the result is {"Step := 2;", "Fill('user', 'O''Neil');",
        // "ClickButtonValue('Login');"}. If the header is missing, at stays -1 and the result is
        // empty.
        const QStringList all = lines.lines();
        qsizetype at = -1;
        for (qsizetype i = 0; i < all.size() && at < 0; ++i)
            if (all.at(i).startsWith("  if (Step = " + QString::number(step) + ") and "))
                at = i;
        QStringList out;
        for (qsizetype i = at + 2; at >= 0 && i < all.size() && all.at(i) != "    end;"; ++i)
            out.append(all.at(i).trimmed());
        return out;
    }
    // Waits until the page after step n has its block.
    bool waitForStep(int step) { return waitForLine("  if (Step = " + QString::number(step) + ") and "); }

    // The submit page's address without a query; callers compare it by prefix or inside IsPartOf.
    QString submitPage() const { return ScriptHarness::site().url("/submit").toString(); }

    // Runs the recorded lines with qscript --browser in a fresh profile; the exit
    // status, the output and the pages it loaded.
    struct Replay {
        // A status of -1 means qscript did not finish within the 90 s wait.
        int status = -1;
        QString output;
        QStringList pages;
    };
    // Writes the lines to a temporary file and runs qscript with HOME, the XDG folders and
    // QUILLO_CONFIG_DIR all pointing inside the temporary folder, so the replay starts with no
    // saved state. The script gets a 60 s limit and the wait allows 90 s. Page addresses come from
    // the "pages" array of the JSON report.
    Replay replay() const
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("recorded.nbs"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.lines().join('\n').toUtf8());
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "QUILLO_CONFIG_DIR"})
            env.insert(folder, dir.filePath(folder));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        const QString report = dir.filePath("report.json");
        run.start(qEnvironmentVariable("QUILLO_BIN_DIR") + "/qscript",
                  {"--browser", "--timeout", "60", "--report", report, file.fileName()});
        Replay r;
        if (!ScriptHarness::waitUntil([&] { return run.state() == QProcess::NotRunning; }, 90000))
            return r;
        r.status = run.exitCode();
        r.output = run.readAll();
        QFile json(report);
        // If the report was not written, pages stays empty, and the callers' non-empty check then
        // fails with the output shown.
        if (json.open(QIODevice::ReadOnly))
            for (const QJsonValue& p : QJsonDocument::fromJson(json.readAll()).object().value("pages").toArray())
                r.pages.append(p.toObject().value("address").toString());
        return r;
    }

    StringScriptLines lines;
    std::unique_ptr<ScriptHarness> harness;
    browser::PageDriver* page = nullptr;
    std::unique_ptr<RecordingEngine> engine;
    std::unique_ptr<UserInput> input;
};

// The blocks are written newest step first, with step 2 above step 1. The apostrophe in O'Neil is
// doubled inside the quotes, and stopping puts QuilloScriptEnd into the last page's block.
TEST_P(RecorderTest, TypingAndSubmittingGivesTwoStepsLineForLine)
{
    start("record.html");
    const QString s = ScriptHarness::page("record.html").toString();
    ASSERT_TRUE(input->click("input[name=user]"));
    input->type("O'Neil");
    ASSERT_TRUE(input->click("input[type=submit]"));
    ASSERT_TRUE(waitForStep(2));
    ASSERT_TRUE(engine->StopRecording());
    const QStringList expected = {"program Quillo_Script_Name;",
                                  "",
                                  "var",
                                  "  Step : Integer;",
                                  "",
                                  "{ Process events here }",
                                  "procedure OnDocumentComplete(URL : string);",
                                  "begin",
                                  "  if (Step = 2) and IsPartOf('" + submitPage() + "', URL) then",
                                  "    begin",
                                  "      QuilloScriptEnd;",
                                  "    end;",
                                  "  if (Step = 1) and IsPartOf('" + s + "', URL) then",
                                  "    begin",
                                  "      Step := 2;",
                                  "      Fill('user', 'O''Neil');",
                                  "      ClickButtonValue('Login');",
                                  "    end;",
                                  "end;",
                                  "",
                                  "{ This is the main program body. }",
                                  "begin",
                                  "  Step := 1;",
                                  "  Navigate('" + s + "');",
                                  "end."};
    EXPECT_EQ(lines.lines(), expected);
}

// Each click of a check box changes it: two clicks are two lines, and the
// button's comparison adds none.
TEST_P(RecorderTest, ACheckBoxClickedTwiceIsClickedTwice)
{
    start("record.html");
    ASSERT_TRUE(input->click("input[name=news]"));
    ASSERT_TRUE(input->click("input[name=news]"));
    ASSERT_TRUE(input->click("input[name=plain]")); // reports arrive in order: this one last
    ASSERT_TRUE(waitForLine("ClickImageButton('plain')"));
    EXPECT_EQ(block(1), QStringList({"ClickButton('news');", "ClickButton('news');", "ClickImageButton('plain');"}));
}

TEST_P(RecorderTest, TypingThenALinkRecordsTheLinkAlone)
{
    start("record.html");
    ASSERT_TRUE(input->click("input[name=user]"));
    input->type("Bob");
    ASSERT_TRUE(input->click("#onward"));
    ASSERT_TRUE(waitForStep(2));
    // The name typed before following a link leaves no Fill line; the block holds only the step
    // change and the link click.
    EXPECT_EQ(block(1), QStringList({"Step := 2;", "ClickHyperLink('Onward');"}));
}

// An address typed during a recording is where the replay goes from that page.
TEST_P(RecorderTest, AnAddressTypedOnTheWayIsANavigateLine)
{
    start("record.html");
    const QString target = ScriptHarness::page("target.html").toString() + "?typed=1";
    // The address is passed with spaces around it, but the Navigate line holds it trimmed.
    engine->AddressTyped(" " + target + " ");
    page->navigate(QUrl(target));
    ASSERT_TRUE(waitForStep(2));
    EXPECT_EQ(block(1), QStringList({"Step := 2;", "Navigate('" + target + "');"}));
}

TEST_P(RecorderTest, CheckBoxThenSubmitGivesItOnceBeforeTheSubmit)
{
    start("record.html");
    ASSERT_TRUE(input->click("input[name=news]"));
    ASSERT_TRUE(waitForLine("ClickButton('news')"));
    ASSERT_TRUE(input->click("input[type=submit]"));
    ASSERT_TRUE(waitForStep(2));
    // The check box recorded before the submit is not recorded a second time when the form is
    // sent.
    EXPECT_EQ(block(1), QStringList({"Step := 2;", "ClickButton('news');", "ClickButtonValue('Login');"}));
}

TEST_P(RecorderTest, SelectListAndQuotesInNamesAndValuesCompile)
{
    start("record.html");
    // The field's name contains an apostrophe, so the selector quotes it; in the script the name
    // becomes 'owner''s'.
    ASSERT_TRUE(input->click("input[name=\"owner's\"]"));
    input->type("it's");
    input->tab(); // the check box
    input->tab(); // the list
    // The arrow key changes the list's selection to index 1, which is recorded as
    // SelectListIndex('colour', 1).
    input->arrowDown();
    ASSERT_TRUE(input->click("input[type=submit]"));
    ASSERT_TRUE(waitForStep(2));
    EXPECT_EQ(block(1), QStringList({"Step := 2;", "Fill('owner''s', 'it''s');", "SelectListIndex('colour', 1);",
                                     "ClickButtonValue('Login');"}));
    engine->StopRecording();
    // Compiling the finished script shows that the doubled quotes form valid strings.
    EXPECT_TRUE(harness->compile(lines.lines().join('\n'))) << harness->output().join('\n').toStdString();
}

// An image map's area has no box of its own: the click lands on the picture and
// the area under it is what gets recorded, its address quoted for the script.
TEST_P(RecorderTest, HotSpotAreaClickGoesToItsAddress)
{
    start("record.html");
    ASSERT_TRUE(input->click("img[usemap]"));
    ASSERT_TRUE(waitForLine("GotoURL("));
    // The area's address ends in a fragment with an apostrophe, which is doubled inside the
    // GotoURL string.
    const QString target = ScriptHarness::page("target.html").toString() + "#it''s";
    EXPECT_TRUE(lines.lines().contains("      GotoURL('" + target + "');")) << lines.lines().join('\n').toStdString();
    engine->StopRecording();
    EXPECT_TRUE(harness->compile(lines.lines().join('\n'))) << harness->output().join('\n').toStdString();
}

// What a page's own script clicks is not the user's: a form submitted by the
// page's click() records neither its fields nor its button.
TEST_P(RecorderTest, ClicksByThePagesScriptAreNotRecorded)
{
    start("record.html");
    page->execScript("document.getElementsByName('user')[0].value = 'bot';"
                     "document.getElementsByName('news')[0].click();"
                     "document.querySelector('input[type=submit]').click();",
                     "JavaScript", [](const browser::Outcome&, const QString&) { });
    ASSERT_TRUE(waitForStep(2));
    // The page's own script fills the field, checks the box and submits the form, yet step 1's
    // block holds only the step change. The navigation itself still opens step 2.
    EXPECT_EQ(block(1), QStringList({"Step := 2;"})) << lines.lines().join('\n').toStdString();
}

// Names and values the page made up with line breaks, terminal escapes and a
// direction mark: the lines hold them as character codes, one line each, and
// the script compiles.
TEST_P(RecorderTest, ControlCharactersFromThePageBecomeCharacterCodes)
{
    start("unruly.html");
    ASSERT_TRUE(input->click("#odd"));
    input->type("x");
    ASSERT_TRUE(input->click("#send"));
    ASSERT_TRUE(waitForStep(2));
    engine->StopRecording();
    const QStringList b = block(1);
    // Characters the page put in the field's name are written outside the quotes as #codes, one
    // code per character.
    EXPECT_TRUE(b.contains("Fill('line'#10'break'#27'[31m'#226#128#174'evil', 'x');")) << b.join('\n').toStdString();
    // The button's value is 'Go' followed by one or more codes, then ']0;title' and #7. Exactly
    // one line in the block must match this.
    EXPECT_EQ(b.filter(QRegularExpression("^ClickButtonValue\\('Go'(#\\d+)+'\\]0;title'#7\\);$")).size(), 1)
        << b.join('\n').toStdString();
    // No line may hold a character below space, DEL or U+202E.
    for (const QString& line : lines.lines())
        for (const QChar c : line)
            EXPECT_TRUE(c >= QChar(0x20) && c != QChar(0x7F) && c != QChar(0x202E)) << line.toStdString();
    EXPECT_TRUE(harness->compile(lines.lines().join('\n'))) << harness->output().join('\n').toStdString();
}

// Pages of one folder, a check box and a login: each recording, replayed by
// qscript --browser in a fresh profile, sends the site the same requests in
// the same order and ends on the page where the recording stopped.
TEST_P(RecorderTest, RecordingsReplayStepByStepAndEndOnTheLastPage)
{
    demosite::DemoSite& site = ScriptHarness::site();
    // Each case gives a start page, the user's actions and the address prefix the recording stops
    // on.
    struct Case {
        const char* what;
        QString start;
        std::function<void()> act;
        QString last; // the page the recording stops on
    };
    const QList<Case> cases = {
        {"login to the welcome page in the same folder", "login.html",
         [&] {
             ASSERT_TRUE(input->click("input[name=user]"));
             input->type("alice");
             ASSERT_TRUE(input->click("input[name=pass]"));
             input->type("secret");
             ASSERT_TRUE(input->click("input[name=signin]"));
         },
         ScriptHarness::page("welcome.html").toString()},
        {"a check box, a name and the submit button", "record.html",
         [&] {
             ASSERT_TRUE(input->click("input[name=news]"));
             ASSERT_TRUE(input->click("input[name=user]"));
             input->type("Ann");
             ASSERT_TRUE(input->click("input[type=submit]"));
         },
         submitPage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Submissions are counted before the recording, so the recording's own submission sits at
        // index before and the replay's at before + 1. For example, with before = 3 the recorded
        // submission is at index 3 and the replayed one at index 4.
        const qsizetype before = site.submissions().size();
        start(c.start);
        c.act();
        ASSERT_TRUE(waitForStep(2));
        // The recording is stopped only after the browser has reached the last page, so that
        // page's load has already been recorded.
        ASSERT_TRUE(ScriptHarness::waitUntil([&] { return page->url().toString().startsWith(c.last); }));
        ASSERT_TRUE(engine->StopRecording());
        const QList<demosite::Submission> recorded = site.submissions().mid(before);
        ASSERT_EQ(recorded.size(), 1);

        const Replay r = replay();
        EXPECT_EQ(r.status, 0) << r.output.toStdString() << lines.lines().join('\n').toStdString();
        const QList<demosite::Submission> replayed = site.submissions().mid(before + 1);
        ASSERT_EQ(replayed.size(), 1) << r.output.toStdString() << lines.lines().join('\n').toStdString();
        EXPECT_EQ(replayed.first().path, recorded.first().path);
        EXPECT_EQ(replayed.first().fields, recorded.first().fields);
        ASSERT_FALSE(r.pages.isEmpty()) << r.output.toStdString();
        // The report's last address is compared by prefix because the submit page carries a query.
        EXPECT_TRUE(r.pages.last().startsWith(c.last)) << r.pages.join(' ').toStdString();
    }
}

// Recorded on login, welcome and order pages, the script replayed by qscript
// --browser in a fresh profile sends the site the same posts.
TEST_P(RecorderTest, RecordedLoginAndOrderReplaysTheSamePosts)
{
    demosite::DemoSite& site = ScriptHarness::site();
    const qsizetype before = site.submissions().size();
    // start() is not used here, so only the snapshot is awaited before the first click.
    engine->BeginRecording();
    page->navigate(ScriptHarness::page("login.html"));
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return !engine->LoadSnapshot.isEmpty(); }));
    ASSERT_TRUE(input->click("input[name=user]"));
    input->type("alice");
    ASSERT_TRUE(input->click("input[name=pass]"));
    input->type("secret");
    ASSERT_TRUE(input->click("input[name=signin]"));
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return page->url() == ScriptHarness::page("welcome.html"); }));
    ASSERT_TRUE(waitForStep(2)); // the welcome page's block
    ASSERT_TRUE(input->click("a[href='order.html']"));
    ASSERT_TRUE(waitForStep(3));
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return !engine->LoadSnapshot.isEmpty(); }));
    ASSERT_TRUE(input->click("input[name=item]"));
    input->type("Pencil");
    input->tab();
    input->arrowDown();
    ASSERT_TRUE(input->click("input[name=place]"));
    // The order placed on step 3's page leads to step 4; together with the login this gives the
    // two posts checked below.
    ASSERT_TRUE(waitForStep(4));
    ASSERT_TRUE(engine->StopRecording());
    const QList<demosite::Submission> recorded = site.submissions().mid(before);
    ASSERT_EQ(recorded.size(), 2);

    const Replay r = replay();
    EXPECT_EQ(r.status, 0) << r.output.toStdString() << lines.lines().join('\n').toStdString();
    // The replay's posts follow the recorded ones and must match them in order by path, method and
    // fields.
    const QList<demosite::Submission> replayed = site.submissions().mid(before + recorded.size());
    ASSERT_EQ(replayed.size(), recorded.size()) << r.output.toStdString();
    for (qsizetype i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(replayed.at(i).path, recorded.at(i).path);
        EXPECT_EQ(replayed.at(i).method, recorded.at(i).method);
        EXPECT_EQ(replayed.at(i).fields, recorded.at(i).fields);
    }
}

// The lambda turns each parameter into the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Browsers, RecorderTest, ::testing::Values(BrowserKind::Embedded, BrowserKind::External),
                         [](const auto& info) {
                             return std::string(info.param == BrowserKind::Embedded ? "Embedded" : "External");
                         });

} // namespace
