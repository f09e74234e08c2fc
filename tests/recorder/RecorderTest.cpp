// The recording engine on both browsers, driven by real mouse clicks and typing in
// pages of the local test site.
#include "RecordingEngine.h"
#include "ScriptHarness.h"
#include "UserInput.h"
#include "UrlText.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace quillo;
using namespace quillo::script;
using namespace quillo::script::test;
using quillo::recorder::test::UserInput;

namespace {

class RecorderTest : public ::testing::TestWithParam<BrowserKind> {
protected:
    void SetUp() override
    {
        harness = std::make_unique<ScriptHarness>(GetParam());
        page = &harness->browser();
        engine = std::make_unique<RecordingEngine>(lines);
        engine->setBrowser(page);
        QObject::connect(page, &browser::PageDriver::documentComplete, engine.get(), [this](const QUrl& url, bool top) {
            if (engine->Recording)
                engine->RecordPageLoad(url, top);
        });
        input = std::make_unique<UserInput>(*page);
    }

    // Starts a recording on the page and waits until its fields are taken.
    void start(const QString& pageName)
    {
        engine->BeginRecording();
        page->navigate(ScriptHarness::page(pageName));
        ASSERT_TRUE(
            ScriptHarness::waitUntil([&] { return engine->InsertionLine > 0 && !engine->LoadSnapshot.isEmpty(); }));
    }

    bool waitForLine(const QString& text)
    {
        return ScriptHarness::waitUntil([&] { return FindLastLine(lines, text) >= 0; });
    }

    // The action lines of the block for the address prefix.
    QStringList block(const QString& prefix) const
    {
        const QStringList all = lines.lines();
        const qsizetype at = all.indexOf("  if IsPartOf('" + DoubleQuotes(prefix) + "', URL) then");
        QStringList out;
        for (qsizetype i = at + 2; at >= 0 && i < all.size() && all.at(i) != "    end;"; ++i)
            out.append(all.at(i).trimmed());
        return out;
    }

    QString pagesPrefix() const { return ScriptHarness::site().url("/pages/").toString(); }

    StringScriptLines lines;
    std::unique_ptr<ScriptHarness> harness;
    browser::PageDriver* page = nullptr;
    std::unique_ptr<RecordingEngine> engine;
    std::unique_ptr<UserInput> input;
};

TEST_P(RecorderTest, TypingAndSubmittingGivesTwoBlocksLineForLine)
{
    start("record.html");
    const QString s = ScriptHarness::page("record.html").toString();
    ASSERT_TRUE(input->click("input[name=user]"));
    input->type("O'Neil");
    ASSERT_TRUE(input->click("input[type=submit]"));
    const QString t = ScriptHarness::site().url("/submit").toString() + "?";
    ASSERT_TRUE(waitForLine("IsPartOf('" + t + "'"));
    ASSERT_TRUE(engine->StopRecording());
    const QStringList expected = {"program Quillo_Script_Name;",
                                  "",
                                  "{ Process events here }",
                                  "procedure OnDocumentComplete(URL : string);",
                                  "begin",
                                  "  if IsPartOf('" + t + "', URL) then",
                                  "    begin",
                                  "      QuilloScriptEnd;",
                                  "    end;",
                                  "  if IsPartOf('" + pagesPrefix() + "', URL) then",
                                  "    begin",
                                  "      Fill('user', 'O''Neil');",
                                  "      ClickButtonValue('Login');",
                                  "    end;",
                                  "end;",
                                  "",
                                  "{ This is the main program body. }",
                                  "begin",
                                  "  Navigate('" + s + "');",
                                  "end."};
    EXPECT_EQ(lines.lines(), expected);
}

TEST_P(RecorderTest, RepeatedClickWritesOnce)
{
    start("record.html");
    ASSERT_TRUE(input->click("input[name=news]"));
    ASSERT_TRUE(input->click("input[name=news]"));
    ASSERT_TRUE(input->click("input[name=plain]")); // reports arrive in order: this one last
    ASSERT_TRUE(waitForLine("ClickImageButton('plain')"));
    // Clicked twice, the box is as it was at load: the comparison adds nothing.
    EXPECT_EQ(block(pagesPrefix()), QStringList({"ClickImageButton('plain');", "ClickButton('news');"}));
}

TEST_P(RecorderTest, TypingThenALinkRecordsTheLinkAlone)
{
    start("record.html");
    ASSERT_TRUE(input->click("input[name=user]"));
    input->type("Bob");
    ASSERT_TRUE(input->click("#onward"));
    ASSERT_TRUE(waitForLine("ClickHyperLink"));
    EXPECT_EQ(block(pagesPrefix()), QStringList({"ClickHyperLink('Onward');"}));
}

TEST_P(RecorderTest, CheckBoxThenSubmitGivesItTwice)
{
    start("record.html");
    ASSERT_TRUE(input->click("input[name=news]"));
    ASSERT_TRUE(waitForLine("ClickButton('news')"));
    ASSERT_TRUE(input->click("input[type=submit]"));
    ASSERT_TRUE(waitForLine("ClickButtonValue"));
    EXPECT_EQ(block(pagesPrefix()),
              QStringList({"ClickButton('news');", "ClickButtonValue('Login');", "ClickButton('news');"}));
}

TEST_P(RecorderTest, SelectListAndQuotesInNamesAndValuesCompile)
{
    start("record.html");
    ASSERT_TRUE(input->click("input[name=\"owner's\"]"));
    input->type("it's");
    input->tab(); // the check box
    input->tab(); // the list
    input->arrowDown();
    ASSERT_TRUE(input->click("input[type=submit]"));
    ASSERT_TRUE(waitForLine("ClickButtonValue"));
    EXPECT_EQ(block(pagesPrefix()), QStringList({"Fill('owner''s', 'it''s');", "SelectListIndex('colour', 1);",
                                                 "ClickButtonValue('Login');"}));
    ASSERT_TRUE(waitForLine("IsPartOf('" + ScriptHarness::site().url("/submit").toString() + "?"));
    engine->StopRecording();
    EXPECT_TRUE(harness->compile(lines.lines().join('\n'))) << harness->output().join('\n').toStdString();
}

// An image map's area has no box of its own: the click lands on the picture and
// the area under it is what gets recorded, its address quoted for the script.
TEST_P(RecorderTest, HotSpotAreaClickGoesToItsAddress)
{
    start("record.html");
    ASSERT_TRUE(input->click("img[usemap]"));
    ASSERT_TRUE(waitForLine("GotoURL("));
    const QString target = ScriptHarness::page("target.html").toString() + "#it''s";
    // The target page opens a block of its own above, with the same prefix.
    EXPECT_TRUE(lines.lines().contains("      GotoURL('" + target + "');")) << lines.lines().join('\n').toStdString();
    engine->StopRecording();
    EXPECT_TRUE(harness->compile(lines.lines().join('\n'))) << harness->output().join('\n').toStdString();
}

// Recorded on login, welcome and order pages, the script replayed by qscript
// --browser in a fresh profile sends the site the same posts.
TEST_P(RecorderTest, RecordedLoginAndOrderReplaysTheSamePosts)
{
    testsite::TestSite& site = ScriptHarness::site();
    const qsizetype before = site.submissions().size();
    engine->BeginRecording();
    page->navigate(ScriptHarness::page("login.html"));
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return !engine->LoadSnapshot.isEmpty(); }));
    ASSERT_TRUE(input->click("input[name=user]"));
    input->type("alice");
    ASSERT_TRUE(input->click("input[name=pass]"));
    input->type("secret");
    ASSERT_TRUE(input->click("input[name=signin]"));
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return page->url() == ScriptHarness::page("welcome.html"); }));
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return FindLastLine(lines, "ClickButtonValue('Log In')") >= 0; }));
    // The welcome page's block.
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return lines.lines().filter("  if IsPartOf(").size() == 2; }));
    ASSERT_TRUE(input->click("a[href='order.html']"));
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return !engine->LoadSnapshot.isEmpty(); }));
    ASSERT_TRUE(input->click("input[name=item]"));
    input->type("Pencil");
    input->tab();
    input->arrowDown();
    ASSERT_TRUE(input->click("input[name=place]"));
    ASSERT_TRUE(waitForLine("IsPartOf('" + site.url("/submit").toString() + "?"));
    ASSERT_TRUE(engine->StopRecording());
    const QList<testsite::Submission> recorded = site.submissions().mid(before);
    ASSERT_EQ(recorded.size(), 2);

    QTemporaryDir dir;
    QFile file(dir.filePath("order.nbs"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.lines().join('\n').toUtf8());
    file.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "QUILLO_CONFIG_DIR"})
        env.insert(folder, dir.filePath(folder));
    QProcess replay;
    replay.setProcessEnvironment(env);
    QStringList args = {"--browser"};
    replay.start(qEnvironmentVariable("QUILLO_BIN_DIR") + "/qscript", args << "--timeout"
                                                                           << "60" << file.fileName());
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return replay.state() == QProcess::NotRunning; }, 90000));
    const QString out = replay.readAll();
    EXPECT_EQ(replay.exitCode(), 0) << out.toStdString() << lines.lines().join('\n').toStdString();
    const QList<testsite::Submission> replayed = site.submissions().mid(before + recorded.size());
    ASSERT_EQ(replayed.size(), recorded.size()) << out.toStdString();
    for (qsizetype i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(replayed.at(i).path, recorded.at(i).path);
        EXPECT_EQ(replayed.at(i).method, recorded.at(i).method);
        EXPECT_EQ(replayed.at(i).fields, recorded.at(i).fields);
    }
}

INSTANTIATE_TEST_SUITE_P(Browsers, RecorderTest, ::testing::Values(BrowserKind::Embedded, BrowserKind::External),
                         [](const auto& info) {
                             return std::string(info.param == BrowserKind::Embedded ? "Embedded" : "External");
                         });

} // namespace
