// Page functions in the real script host, on the embedded browser and on an
// attached stand-alone window: a whole run across page loads.
#include "tests/support/ScriptHarness.h"

#include <gtest/gtest.h>

namespace quillo::script::test {

namespace {

// Each test builds its own ScriptHarness for the browser kind it runs on and checks the harness's
// output, errors and the site's posts.
class PageFunctionsInHost : public ::testing::TestWithParam<BrowserKind> {
protected:
    ScriptHarness h {GetParam()};
    // The attached window's document is taken when attaching: a script on the
    // stand-alone browser attaches again at every page.
    QString attach() const { return GetParam() == BrowserKind::External ? "GetActiveBrowserWindow;" : ""; }
    // FillLogin always fills the embedded browser's page; the attached window is
    // filled field by field.
    QString logIn() const
    {
        // On the External kind, the two Fill calls each write a "Fill: <param>" line, which the
        // login expectation below adds.
        return GetParam() == BrowserKind::External ? "Fill('user', 'alice'); Fill('pass', 'secret');"
                                                   : "FillLogin('alice', 'secret');";
    }
    // Drops the harness's compile messages and its "Successfully executed" line, so only lines
    // from page functions and Writeln remain.
    QStringList functionLines() const
    {
        QStringList out;
        for (const QString& line : h.output())
            if (!line.startsWith("Compil") && line != "Successfully executed")
                out.append(line);
        return out;
    }
};

TEST_P(PageFunctionsInHost, LogInFillSubmitAndReadATableCell)
{
    ScriptHarness::site().clearSubmissions();
    // %1 puts the attach call at the top of every load, %2 is the order page, %3 the login page,
    // and %4 the login statements for the kind. The price cell is read before the item, so its
    // lines come first. SelectListItem with '2' posts "2", unlike SelectListIndex.
    ASSERT_TRUE(h.run(QStringLiteral(R"(program Order;
var price: string;
procedure OnDocumentComplete(URL : string);
begin
  %1
  if IsPartOf('login.html', URL) then begin
    %4
    ClickButton('signin');
  end else if IsPartOf('welcome.html', URL) then
    GoToURL('%2')
  else if IsPartOf('order.html', URL) then begin
    price := GetTableCell(0, 2, 1);
    Fill('item', GetTableCell(0, 2, 0));
    SelectListItem('quantity', '2');
    FillTextArea('note', 'Price ' + price);
    SubmitForm('order');
  end else if IsPartOf('/submit', URL) then
    QuilloScriptEnd;
end;
begin
  Navigate('%3');
end.)")
                          .arg(attach(), ScriptHarness::page("order.html").toString(),
                               ScriptHarness::page("login.html").toString(), logIn())))
        << qPrintable(h.output().join('\n'));
    // On failure, the output and errors are both printed to show how far the run got.
    ASSERT_TRUE(h.waitForEnd()) << qPrintable(h.output().join('\n') + '\n' + h.errors().join('\n'));
    EXPECT_TRUE(h.errors().isEmpty()) << qPrintable(h.errors().join('\n'));
    QStringList login {"ClickButton (INPUT): \"signin\""};
    // The attached window is logged in field by field, so its two Fill lines come before the click
    // line.
    if (GetParam() == BrowserKind::External)
        login = QStringList {"Fill: <param>", "Fill: <param>"} + login;
    EXPECT_EQ(functionLines(),
              login + (QStringList {"GetTableCell: Table: 0 Row: 2 Cell: 1", "2.50",
                                    "GetTableCell: Table: 0 Row: 2 Cell: 0", "Notebook", "Fill: <param>",
                                    "SelectListItem: \"2\"", "FillFormTextArea : <param>", "SubmitForm: \"order\""}));
    EXPECT_FALSE(h.output().join('\n').contains("secret")); // the password never reaches the output
    const auto posts = ScriptHarness::site().submissions();
    // The first post is the login and the second is the order.
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[1].value("item"), "Notebook");
    EXPECT_EQ(posts[1].value("quantity"), "2");
    EXPECT_EQ(posts[1].value("note"), "Price 2.50");
}

// Three links of one text, each clicked once; Navigate clears the list, GoToURL keeps it.
TEST_P(PageFunctionsInHost, ClickMultiHyperLinkAcrossNavigate)
{
    const QString links = ScriptHarness::page("links.html").toString();
    // As in the other browser's test, except that %1 reattaches on each load, so on the External
    // kind ClickMultiHyperLink reads the window's current document.
    ASSERT_TRUE(h.run(QStringLiteral(R"(program Multi;
var round: integer;
procedure OnDocumentComplete(URL : string);
begin
  %1
  if IsPartOf('target.html', URL) then begin
    Writeln(Copy(URL, Pos('?', URL), 10));
    if round = 0 then GoToURL('%2') else QuilloScriptEnd;
  end else if IsPartOf('links.html', URL) then
    if not ClickMultiHyperLink('next') then begin
      Writeln('none left');
      round := 1;
      Navigate('%2');
    end;
end;
begin
  Navigate('%2');
end.)")
                          .arg(attach(), links)));
    ASSERT_TRUE(h.waitForEnd()) << qPrintable(h.output().join('\n') + '\n' + h.errors().join('\n'));
    const QString clicked = "ClickMultiHyperLink: \"next\"";
    EXPECT_EQ(functionLines(),
              (QStringList {clicked, "?n=1", clicked, "?n=2", clicked, "?n=3", "none left", clicked, "?n=1"}));
}

INSTANTIATE_TEST_SUITE_P(Browsers, PageFunctionsInHost, ::testing::Values(BrowserKind::Embedded, BrowserKind::External),
                         [](const ::testing::TestParamInfo<BrowserKind>& info) {
                             // Gives the instantiated test names their browser suffix.
                             return info.param == BrowserKind::Embedded ? "Embedded" : "External";
                         });

} // namespace

} // namespace quillo::script::test
