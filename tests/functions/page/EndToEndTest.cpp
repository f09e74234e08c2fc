// A whole run: log in, read the price table, fill the order form and submit it.
#include "tests/functions/page/PageScript.h"

namespace quillo::script::test {

namespace {

TEST_P(PageScriptTest, LogInFillSubmitAndReadATableCell)
{
    // The site's recorded posts are shared, so they are cleared here; otherwise the size check of
    // 2 below would also count earlier tests' posts.
    site().clearSubmissions();
    // The arg order puts the order page in %1 and the login page in %2. Each load goes through
    // OnDocumentComplete: login is signed in, welcome moves on to order, order is read and
    // submitted, and the load of /submit ends the run.
    ASSERT_TRUE(runUntilEnd(QStringLiteral(R"(program Order;
var item, price: string;
procedure OnDocumentComplete(URL : string);
begin
  if IsPartOf('login.html', URL) then begin
    FillLogin('alice', 'secret');
    ClickButton('signin');
  end else if IsPartOf('welcome.html', URL) then
    GoToURL('%1')
  else if IsPartOf('order.html', URL) then begin
    item := GetTableCell(0, 2, 0);
    price := GetTableCell(0, 2, 1);
    Fill('item', item);
    SelectListIndex('quantity', 2);
    CheckRadioValue('delivery', 'express');
    FillTextArea('note', 'Price ' + price);
    ClickButtonUsingCaption('place order');
  end else if IsPartOf('/submit', URL) then
    QuilloScriptEnd;
end;
begin
  Navigate('%2');
end.)")
                                       .arg(pageText("order.html"), pageText("login.html"))));
    // FillLogin writes no line here. Each GetTableCell writes a header line and then the cell's
    // text. The caption line shows the button's own text "Place order", not the lower-case
    // argument.
    EXPECT_EQ(script().written(),
              (QStringList {"ClickButton (INPUT): \"signin\"", "GetTableCell: Table: 0 Row: 2 Cell: 0", "Notebook",
                            "GetTableCell: Table: 0 Row: 2 Cell: 1", "2.50", "Fill: <param>", "SelectListIndex: \"2\"",
                            "CheckRadioValue: \"express\"", "FillFormTextArea : <param>",
                            "ClickButtonUsingCaption: Place order"}));
    EXPECT_FALSE(script().written().join('\n').contains("secret")); // the password never reaches the output
    // The login went through the site's form (recorded), then the order.
    const auto posts = site().submissions();
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].path, "/login");
    EXPECT_EQ(posts[0].value("pass"), "secret");
    const auto order = posts[1];
    EXPECT_EQ(order.method, "POST");
    EXPECT_EQ(order.value("item"), "Notebook");
    // SelectListIndex('quantity', 2) picks the third option, which posts the value "3".
    EXPECT_EQ(order.value("quantity"), "3");
    EXPECT_EQ(order.value("delivery"), "express");
    EXPECT_EQ(order.value("note"), "Price 2.50");
    // The clicked submit button's own name and value travel with the form.
    EXPECT_EQ(order.value("place"), "Place order");
}

} // namespace

} // namespace quillo::script::test
