// The address, link and file-name rules of the page functions, without a page.
#include "functions/PageFunctionsCommon.h"
#include "tests/functions/page/PageScript.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quillo::script::test {

namespace {

// Each case pairs a tag with the address LinkAddress must return. An upper-case HREF is found,
// "&amp;" comes back as "&", and the last three tags have no closed quoted href, so each gives the
// empty string.
TEST(RulesTest, LinkAddressIsTheQuotedTextAfterHref)
{
    struct Case {
        QString html, address;
    } cases[] = {
        {R"(<a href="target.html?n=1">Next</a>)", "target.html?n=1"},
        {R"(<A HREF="/x">X</A>)", "/x"},
        {R"(<a class="c" href="a.html?x=1&amp;y=2">)", "a.html?x=1&y=2"},
        {R"(<a name="anchor-only">No address</a>)", ""},
        {R"(<a href="unclosed)", ""},
        {R"(<a href=)", ""},
    };
    // The tag is streamed into the failure message so that a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(LinkAddress(c.html), c.address) << qPrintable(c.html);
}

// The cases check four things. "id" matches only a whole name, never the end of "userid". Names
// compare without case, so "USERID" finds 7. Only the "%2F" escape is decoded, giving "a/b%2fc".
// The part from "#" on is dropped, and an empty value still counts as found.
TEST(RulesTest, UrlParamTakesWholeParameterNames)
{
    struct Case {
        QString address, field, value;
        bool found;
    } cases[] = {
        {"http://h/page?userid=7&id=3", "id", "3", true}, {"http://h/page?userid=7&id=3", "USERID", "7", true},
        {"http://h/page?id=3&userid=7", "id", "3", true}, {"http://h/page?path=a%2Fb%2fc", "path", "a/b%2fc", true},
        {"http://h/page?id=3#top", "id", "3", true},      {"http://h/page?id=&x=1", "id", "", true},
        {"http://h/page?userid=7", "id", "", false},      {"http://h/page", "id", "", false},
    };
    for (const Case& c : cases) {
        // found starts as the opposite of the expected result, so the next check fails unless
        // UrlParamValue writes it.
        bool found = !c.found;
        EXPECT_EQ(UrlParamValue(c.address, c.field, &found), c.value) << qPrintable(c.address + " " + c.field);
        EXPECT_EQ(found, c.found) << qPrintable(c.address + " " + c.field);
    }
}

// The marker is href followed directly by a double quote, in any letter case. Bare "href=a.html"
// and "href= \"x\"" with a space stay as they are, while a trailing hRef=" at the very end still
// gets the domain. An empty domain leaves the text unchanged.
TEST(RulesTest, InsertDomainAfterEveryHrefAndQuote)
{
    struct Case {
        QString domain, text, result;
    } cases[] = {
        {"http://d/", R"(<a href="a.html">A</a> <A HREF="b.html">B</A>)",
         R"(<a href="http://d/a.html">A</a> <A HREF="http://d/b.html">B</A>)"},
        {"http://d/", "href=a.html href= \"x\" hRef=\"", "href=a.html href= \"x\" hRef=\"http://d/"},
        {"", R"(<a href="a">)", R"(<a href="a">)"},
        // A domain that holds the marker itself is inserted once per original href.
        {R"(href=")", R"(<a href="a"><a href="b">)", R"(<a href="href="a"><a href="href="b">)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsertDomain(c.domain, c.text), c.result) << qPrintable(c.text);
}

// AddressExtension reads past the host and into the query, so "file=a.zip" gives "zip".
// FileExtension treats both "/" and "\\" as delimiters, so a dot in a folder name is never taken
// as an extension.
TEST(RulesTest, ExtensionsOfAddressesAndFiles)
{
    EXPECT_EQ(AddressExtension("http://h/download/report.pdf"), "pdf");
    EXPECT_EQ(AddressExtension("http://127.0.0.1:80/dir"), ""); // the last dot is in the host
    EXPECT_EQ(AddressExtension("http://h/get?file=a.zip"), "zip");
    EXPECT_EQ(FileExtension("/tmp/a.b/x"), "");
    EXPECT_EQ(FileExtension("C:\\dir.d\\x.txt"), "txt");
    EXPECT_FALSE(HasFileExtension("/tmp/a.b/x"));
}

// FreeNumberedName returns the name itself while no file has it. Otherwise it puts 1, 2 and so on
// before the extension until a name is free: with x.pdf and x1.pdf taken, the result is x2.pdf.
// The given extension is used only when the name has none.
TEST(RulesTest, FreeNumberedNameCountsUpFromOne)
{
    QTemporaryDir dir;
    const QString x = dir.filePath("x.pdf");
    EXPECT_EQ(FreeNumberedName(x, "txt"), x);
    // Opening for writing is enough to create each file on disk; f closes it when it goes out of
    // scope.
    for (const char* name : {"x.pdf", "x1.pdf"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(FreeNumberedName(x, "txt"), dir.filePath("x2.pdf"));
    // Without its own extension the name takes the one given.
    QFile plain(dir.filePath("y"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    EXPECT_EQ(FreeNumberedName(dir.filePath("y"), "txt"), dir.filePath("y1.txt"));
    EXPECT_EQ(FreeNumberedName(dir.filePath("y"), ""), dir.filePath("y1"));
}

// InsertDomainToURLS changes its var parameter; it needs no page.
TEST(RulesTest, InsertDomainToUrlsWritesTheVarParameter)
{
    // BrowserKind::None runs the script with no browser behind it.
    ScriptHarness h {BrowserKind::None};
    ASSERT_TRUE(h.run(R"(program T;
var s: string;
begin
  s := '<a href="a.html">a</a>';
  InsertDomainToURLS('http://d/', s);
  Writeln(s);
end.)"))
        << qPrintable(h.error());
    // h.written() holds one entry per Writeln, so this shows that s came back through the var
    // parameter with the domain inserted.
    EXPECT_EQ(h.written(), QStringList {R"(<a href="http://d/a.html">a</a>)"});
}

// Without a document every page function does nothing: false, empty, no line.
TEST(RulesTest, NoDocumentNoActionNoLine)
{
    // The boolean functions are joined with "or", so any single true would print "acted". The
    // procedures are called only for their effect. The last Writeln joins every string function,
    // so one empty line proves that each returned empty.
    ScriptHarness h {BrowserKind::None};
    ASSERT_TRUE(h.run(R"(begin
  if Fill('user', 'x') or ClickButtonUsingCaption('Send') or CheckRadioValue('size', 'S')
     or SelectListItem('country', 'fr') or SelectListIndex('country', 1) or SubmitForm('order')
     or FillTextArea('comments', 'x') or FillFieldInFrame('afield', 'x') or FillLogin('a', 'b')
     or ClickHotSpot('nav', 'Left') or ClickHyperLink('Next') or ClickPartialHyperLink('Next')
     or ClickMultiHyperLink('Next') or HyperLinkExists('Next') or ExecuteWebScript('1', 'JavaScript') then
    Writeln('acted');
  ClickButton('go'); ClickImageButton('pic'); ClickButtonValue('Send'); ClickButtonInFrame('abutton');
  ExtractHyperLinks('/nonexistent/never', '', 'href');
  GetURLFile('/nonexistent/never', 'http://127.0.0.1:9/x.txt');
  GetHyperLinkFile('/nonexistent/never', 'Next');
  SaveWebPageToFile('/nonexistent/never'); DeleteIECache; PrintWebPage('print', 'dontpromptuser');
  Writeln(GetTableCell(0, 0, 0) + GetTableCellURLS(0, 0, 0) + GetTopicURLS('a') + GetWebPageTitle + ExtractURLParam('id'));
end.)"))
        << qPrintable(h.error());
    // Exactly one empty entry: "acted" was never written, and the joined string functions gave
    // nothing.
    EXPECT_EQ(h.written(), QStringList {""});
}

} // namespace

} // namespace quillo::script::test
