// Tables, the address and title, downloads, saving, printing and page scripts
// through real scripts, on both browsers.
#include "tests/functions/page/PageScript.h"

#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quillo::script::test {

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST_P(PageScriptTest, TableCells)
{
    open("tables.html");
    EXPECT_EQ(run("begin Writeln('[' + GetTableCell(0, 1, 0) + ']'); end."),
              (QStringList {"GetTableCell: Table: 0 Row: 1 Cell: 0", "Apple", "[Apple]"}));
    // The nested table counts in document order; the URLS form gives the cell's HTML.
    EXPECT_EQ(
        run("begin GetTableCell(1, 0, 0); GetTableCellURLS(1, 0, 1); end."),
        (QStringList {"GetTableCell: Table: 1 Row: 0 Cell: 0", "inner 0 0", "GetTableCell: Table: 1 Row: 0 Cell: 1",
                      R"(<td><a href="target.html?cell=1">cell link</a></td>)"}));
    // Out of range, negative or past the last table: empty, no line.
    EXPECT_EQ(run("begin Writeln(GetTableCell(3, 0, 0) + GetTableCell(-1, 0, 0) + GetTableCell(0, 9, 0)"
                  " + GetTableCell(0, 0, 2) + GetTableCellURLS(2, 0, -1)); end."),
              QStringList {""});
    open("links.html");
    EXPECT_EQ(run("begin Writeln(GetTableCell(0, 0, 0)); end."), QStringList {""});
}

TEST_P(PageScriptTest, AddressParametersAndTitle)
{
    openUrl(page("target.html?userid=7&id=3&path=a%2Fb"));
    EXPECT_EQ(run("begin Writeln(GetWebPageTitle); Writeln(ExtractURLParam('id')); ExtractURLParam('UserId');"
                  " ExtractURLParam('path'); if ExtractURLParam('user') = '' then Writeln('no user'); end."),
              (QStringList {"Target", "ExtractURLParam: id = \"3\"", "3", "ExtractURLParam: UserId = \"7\"",
                            "ExtractURLParam: path = \"a/b\"", "no user"}));
}

TEST_P(PageScriptTest, DownloadsTakeNumberedNames)
{
    logIn();
    QTemporaryDir dir;
    const QString report = site().url("/download/report.txt").toString();
    // Without an extension the address's is added; an existing name is numbered.
    EXPECT_EQ(
        run(QStringLiteral("begin GetURLFile('%1', '%2'); GetURLFile('%1', '%2'); GetURLFile('%1.txt', '%2'); end.")
                .arg(dir.filePath("x"), report)),
        QStringList {});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList {"x.txt", "x1.txt", "x2.txt"}));
    EXPECT_EQ(contents(dir.filePath("x2.txt")), contents(dir.filePath("x.txt")));
    EXPECT_FALSE(contents(dir.filePath("x.txt")).isEmpty());
    // A link with an address on this site, resolved against the page.
    open("welcome.html");
    EXPECT_EQ(run(QStringLiteral(
                      "begin GetHyperLinkFile('%1', ' Download report'); GetHyperLinkFile('%1', 'DOWNLOAD report');"
                      " GetHyperLinkFile('%1', 'Download report'); GetHyperLinkFile('%1', 'download Report'); end.")
                      .arg(dir.filePath("r.txt"))),
              QStringList {});
    EXPECT_EQ(QDir(dir.path()).entryList({"r*"}, QDir::Files), (QStringList {"r.txt", "r1.txt", "r2.txt"}));
    EXPECT_EQ(contents(dir.filePath("r1.txt")), contents(dir.filePath("x.txt")));
    // Absolute addresses: every matching link into the same file, the last one stays.
    eval(QStringLiteral("for (const n of ['one.txt', 'two.txt']) { const a = document.createElement('a');"
                        " a.href = '%1' + n; a.textContent = 'Absolute'; document.body.appendChild(a); }")
             .arg(site().url("/download/").toString()));
    EXPECT_EQ(run(QStringLiteral("begin GetHyperLinkFile('%1', 'absolute'); end.").arg(dir.filePath("a.txt"))),
              QStringList {});
    EXPECT_EQ(QDir(dir.path()).entryList({"a*"}, QDir::Files), QStringList {"a.txt"});
    EXPECT_TRUE(contents(dir.filePath("a.txt")).contains("file two.txt"));
    // A download the site refuses is a runtime error of the script.
    EXPECT_FALSE(script().run(QStringLiteral("begin GetURLFile('%1', '%2'); end.")
                                  .arg(dir.filePath("missing.txt"), site().url("/nothing/here.txt").toString())));
    EXPECT_TRUE(script().error().contains("Download of")) << qPrintable(script().error());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.txt")));
}

TEST_P(PageScriptTest, SavePrintClearAndPageScripts)
{
    QTemporaryDir dir;
    open("tables.html");
    const QString saved = dir.filePath("saved.html");
    EXPECT_EQ(run(QStringLiteral("begin SaveWebPageToFile('%1'); end.").arg(saved)),
              QStringList {"SaveWebPageToFile: \"" + saved + "\""});
    EXPECT_TRUE(contents(saved).contains("<title>Tables</title>"));

    EXPECT_EQ(run("begin if ExecuteWebScript('document.title = ''Changed''', 'JavaScript') then Writeln('ran'); end."),
              (QStringList {"JavaScript document.title = 'Changed' executed", "ran"}));
    EXPECT_EQ(eval("document.title"), "Changed");
    // The title the page's own script set is read at once, on both browsers.
    EXPECT_EQ(run("begin Writeln(GetWebPageTitle); end."), QStringList {"Changed"});
    // A script the page cannot run, or a language it does not know, is a runtime error.
    for (const char* call :
         {"ExecuteWebScript('throw new Error(''boom'')', 'JScript')", "ExecuteWebScript('x = 1', 'VBScript')"}) {
        script().clearWritten();
        EXPECT_FALSE(script().run(QStringLiteral("begin %1; Writeln('went on'); end.").arg(call))) << call;
        EXPECT_TRUE(script().written().isEmpty()) << call;
    }

    EXPECT_EQ(run("begin DeleteIECache; end."), QStringList {"IE cache deleted"});

    const QString pdf = dir.filePath("page.pdf");
    driver().setPrintOutputFile(pdf);
    ScriptedPrompts prompts;
    PromptsScope scope(prompts);
    EXPECT_EQ(run("begin PrintWebPage('print', 'dontpromptuser'); PrintWebPage('fax', 'dodefault');"
                  " PrintWebPage('Print', 'maybe'); end."),
              QStringList {"PrintWebPage: print dontpromptuser"});
    driver().setPrintOutputFile({});
    EXPECT_TRUE(contents(pdf).startsWith("%PDF"));
    EXPECT_EQ(prompts.texts(), (QStringList {"Print option undefined: fax", "Prompt option undefined: maybe"}));
}

} // namespace

} // namespace quillo::script::test
