// Following, testing and listing links through real scripts, on both browsers.
#include "tests/functions/page/PageScript.h"

#include "tests/support/ScriptedPrompts.h"

#include <QFile>
#include <QTemporaryDir>

namespace quillo::script::test {

namespace {

// Each case starts on a freshly opened links.html and checks the lines written and where the
// browser ends up.
TEST_P(PageScriptTest, LinksByText)
{
    struct Case {
        const char* script;
        QStringList lines;
        // When this is null, the browser must still be on links.html after the script.
        const char* target; // page loaded by the click, or null
    } cases[] = {
        // Texts compare trimmed and in any case; HyperLinkExists keeps the case.
        {"if not HyperLinkExists(' Log In ') then Writeln('case differs'); if HyperLinkExists('log in') then "
         "Writeln('exists');"
         " if ClickHyperLink(' Log In ') then Writeln('clicked')",
         {"case differs", "exists", "ClickHyperlink: \" Log In \"", "clicked"},
         "target.html?login=1"},
        {"if ClickPartialHyperLink('ABOUT') then Writeln('clicked')",
         {"ClickPartialHyperLink: \"ABOUT\"", "clicked"},
         "target.html?about=1"},
        {"if not ClickPartialHyperLink('  ') then Writeln('empty never matches');"
         " if not ClickHyperLink('Nowhere') then Writeln('no link')",
         {"empty never matches", "no link"},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        open("links.html");
        // The log is made before the run, so the load that the click starts is already recorded
        // when waitForPage looks.
        browser::test::EventLog log(driver());
        EXPECT_EQ(run(QStringLiteral("begin %1; end.").arg(c.script)), c.lines);
        if (c.target)
            EXPECT_TRUE(waitForPage(log, page(c.target)));
        else
            EXPECT_EQ(driver().url(), page("links.html"));
    }
}

// Three links of one text are clicked in document order, each once; Navigate starts over.
TEST_P(PageScriptTest, ClickMultiHyperLinkVisitsEachLinkOnceUntilNavigate)
{
    const QString links = pageText("links.html");
    // In round 0, each target load writes its query (for example "?n=1") and GoToURL returns to
    // links.html. There, ClickMultiHyperLink clicks the next 'next' link not yet clicked. Once
    // none is left, round becomes 1 and Navigate starts the list over. The next target load then
    // ends the script.
    ASSERT_TRUE(runUntilEnd(QStringLiteral(R"(program Multi;
var round: integer;
procedure OnDocumentComplete(URL : string);
begin
  if IsPartOf('target.html', URL) then begin
    Writeln(Copy(URL, Pos('?', URL), 10));
    if round = 0 then GoToURL('%1') else QuilloScriptEnd;
  end else if IsPartOf('links.html', URL) then begin
    if not ClickMultiHyperLink('next') then begin
      Writeln('none left');
      round := 1;
      Navigate('%1');
    end;
  end;
end;
begin
  Navigate('%1');
end.)")
                                       .arg(links)));
    const QString clicked = "ClickMultiHyperLink: \"next\"";
    // After "none left", the first link is clicked again, which shows that Navigate cleared the
    // clicked list.
    EXPECT_EQ(script().written(),
              (QStringList {clicked, "?n=1", clicked, "?n=2", clicked, "?n=3", "none left", clicked, "?n=1"}));
}

TEST_P(PageScriptTest, ExtractHyperLinksAppendsSelectedLinks)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("links.txt");
    open("links.html");
    // With an empty third argument nothing is written, and no file is created.
    EXPECT_EQ(run(QStringLiteral("begin ExtractHyperLinks('%1', '', ''); end.").arg(file)), QStringList {});
    EXPECT_FALSE(QFile::exists(file)); // an empty marker selects nothing
    // Both calls append to the same file. The second call adds only the report link, with its
    // 'Files ' prefix and a tab before the text.
    EXPECT_EQ(run(QStringLiteral(
                      "begin ExtractHyperLinks('%1', '', 'href'); ExtractHyperLinks('%1', 'Files ', 'download'); end.")
                      .arg(file)),
              QStringList {});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Empty parts are skipped, so a trailing newline adds no entry.
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // Link texts are written as they stand in the page, keeping case and a trailing space ("log in
    // "), and each is followed by a tab and its href.
    EXPECT_EQ(lines, (QStringList {"Next\ttarget.html?n=1", "Next\ttarget.html?n=2", "next\ttarget.html?n=3",
                                   "log in \ttarget.html?login=1", "About this site\ttarget.html?about=1",
                                   "Report\t/download/report.txt", "New window link\ttarget.html?x=1",
                                   "Files \tReport\t/download/report.txt"}));
    // A file that cannot be written: one message, as WriteToLog gives.
    ScriptedPrompts prompts;
    // While scope lives, prompts go to the scripted object, so the write error is captured instead
    // of shown.
    PromptsScope scope(prompts);
    const QString unwritable = dir.filePath("missing/links.txt");
    // The directory "missing" does not exist, so the write fails. That failure gives one prompt;
    // it writes no line and does not fail the script.
    EXPECT_EQ(run(QStringLiteral("begin ExtractHyperLinks('%1', '', 'href'); end.").arg(unwritable)), QStringList {});
    EXPECT_EQ(prompts.texts(), QStringList {"Error in writing to file " + unwritable});
}

TEST_P(PageScriptTest, GetTopicUrlsCollectsLinksOfAnyWord)
{
    open("links.html");
    // The words are matched in any case, and the extra spaces add no word. The links come out in
    // page order, About before Report, even though the argument names report first. Each match
    // writes a line, and the returned string joins a <p><a> element per link.
    const QStringList lines = run("begin Writeln(GetTopicURLS('report  ABOUT ')); end.");
    EXPECT_EQ(lines, (QStringList {"GetTopicURLS: About this site", "GetTopicURLS: Report",
                                   R"(<p><a href="target.html?about=1">About this site</a></p>)"
                                   R"(<p><a href="/download/report.txt">Report</a></p>)"}));
    // A link holding two of the words is listed twice.
    EXPECT_EQ(run("begin Writeln(GetTopicURLS('this site')); end.").size(), 3);
}

} // namespace

} // namespace quillo::script::test
