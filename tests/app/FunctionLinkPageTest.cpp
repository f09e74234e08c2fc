// The function-link page: which script lines name a link, and the list and frame
// pages written for a script, one after another in the same folder.
#include "app/FunctionLinkPage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace quillo::script {
// Lets gtest print a FunctionLink as {name, address} in failure messages; it sits in the type's
// own namespace so that gtest finds it.
void PrintTo(const FunctionLink& link, std::ostream* out)
{
    *out << '{' << link.name.toStdString() << ", " << link.address.toStdString() << '}';
}
} // namespace quillo::script

using namespace quillo;

namespace {

// "<missing>" keeps a missing file from comparing equal to an empty one.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// An open failure fails the test, but ASSERT returns only from this helper.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text);
}

// The function name matches in any letter case, but it needs '(' right after it, a quote right
// after '(' and single quotes; with no closing, the rest of the line is used, and "A, B" splits at
// its first comma into name A and address "B, ab.htm".
TEST(FunctionLinkPage, LinesThatNameALink)
{
    struct Case {
        QString line;
        QList<FunctionLink> links;
    };
    const Case cases[] = {
        {"  QuilloFunction('Find', 'page1.htm');", {{"Find", "page1.htm"}}},
        {"quillofunction('List','page2.htm')", {{"List", "page2.htm"}}},
        {"if Ready then QuilloFunction('Go' , 'go.htm'); // later", {{"Go", "go.htm"}}},
        {"QuilloFunction('Only');", {{"Only", ""}}},
        {"QuilloFunction('Open', 'x.htm'", {{"Open", "x.htm"}}},     // no closing: the rest of the line
        {"QuilloFunction('A, B', 'ab.htm');", {{"A", "B, ab.htm"}}}, // the first comma splits
        {"QuilloFunction ('Not a link', 'page3.htm');", {}},
        {"QuilloFunction( 'Find', 'page1.htm');", {}},
        {"QuilloFunction(\"Find\", \"page1.htm\");", {}},
        {"Writeln('no link here');", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindFunctionLinks({c.line}), c.links) << c.line.toStdString();
    // Links from several lines come back in line order.
    EXPECT_EQ(FindFunctionLinks({"QuilloFunction('B', 'b.htm');", "x := 1;", "QuilloFunction('A', 'a.htm');"}),
              QList<FunctionLink>({{"B", "b.htm"}, {"A", "a.htm"}}));
}

// Writes the list page for four scripts in turn into one folder; each list replaces the one
// before, and the frame page is written only when it is not there already.
TEST(FunctionLinkPage, ListReplacesTheLastOneAndTheFrameIsWrittenOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    const FunctionLinkPage page(folder);
    EXPECT_EQ(page.listPath(), folder + "functemp.html");
    EXPECT_EQ(page.framePath(), folder + "NBFunc.html");

    const QString header = "<b><font size=\"4\" face=\"Arial\" color=\"#800080\">%1</font></b>\n<BR><BR>\n";
    struct Case {
        QString file; // in the folder; not written when text is null
        QByteArray text;
        QStringList addresses;
        QString list;
    };
    // "gone.nbs" has no file and still gets a header with its base name; "my.script" keeps its
    // inner dot; the CRLF line still gives its link.
    const Case cases[] = {
        {"funcs.nbs",
         "begin\n  QuilloFunction('Find', 'page1.htm');\n  QuilloFunction('List', 'page2.htm');\nend.\n",
         {"page1.htm", "page2.htm"},
         header.arg("funcs") + "<a target=\"_parent\" href=page1.htm>Find</a><BR>\n"
                               "<a target=\"_parent\" href=page2.htm>List</a><BR>\n"},
        {"plain.nbs", "begin\n  Writeln('none');\nend.\n", {}, header.arg("plain")},
        {"gone.nbs", QByteArray(), {}, header.arg("gone")},
        {"my.script.nbs",
         "QuilloFunction('X', 'x.htm');\r\n",
         {"x.htm"},
         header.arg("my.script") + "<a target=\"_parent\" href=x.htm>X</a><BR>\n"},
    };
    for (const Case& c : cases) {
        const QString script = folder + c.file;
        if (!c.text.isNull())
            writeFile(script, c.text);
        // On success write gives the addresses found, in script order.
        const std::optional<QStringList> addresses = page.write(script);
        ASSERT_TRUE(addresses.has_value()) << c.file.toStdString();
        EXPECT_EQ(*addresses, c.addresses) << c.file.toStdString();
        EXPECT_EQ(readAll(page.listPath()), c.list) << c.file.toStdString();
        EXPECT_TRUE(readAll(page.framePath()).contains("<iframe src=\"functemp.html\""));
    }

    // A frame page already there is the user's: kept as it is.
    writeFile(page.framePath(), "<html>mine</html>");
    // The write still succeeds when the frame page is already there, and leaves it as it was.
    ASSERT_TRUE(page.write(folder + "funcs.nbs").has_value());
    EXPECT_EQ(readAll(page.framePath()), "<html>mine</html>");
}

TEST(FunctionLinkPage, NothingWhenTheListCannotBeWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("funcs.nbs"), "QuilloFunction('Find', 'page1.htm');\n");
    // The page folder does not exist, so the list cannot be written and write gives nullopt.
    const FunctionLinkPage page(dir.path() + "/missing/folder/");
    EXPECT_EQ(page.write(dir.filePath("funcs.nbs")), std::nullopt);
}

} // namespace
