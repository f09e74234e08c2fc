// The host itself: creation, loading scripts from the tree, compiling, running,
// the output lines and the script variables.
#include "tests/support/ScriptHarness.h"
#include "core/Session.h"
#include "runhost/RunReport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::script;
using namespace quillo::authoring;
using namespace quillo::script::test;

namespace {

// A tree whose selection is a list of nodes, each given by its captions (node first).
struct FakeTree : ScriptTreeView {
    // Each entry is one selected node's captions, the node first and then its parents, e.g.
    // {"Statement.nbs", "Deep", "Banks", "Generic"}.
    QList<QStringList> selected;
    int selectedCount() const override { return int(selected.size()); }
    // value() returns an empty list for an index out of range.
    QStringList selectedNodeCaptions(int index) const override { return selected.value(index); }
};

// Creates the parent directories first so nested script paths can be written; a failed open ends
// the helper through ASSERT and marks the current test as failed.
void writeFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// A script that writes one line naming itself.
// The editor line (0-based) the caret stands on.
int caretLine(TScriptForm& form)
{
    int line = -1;
    int index = -1;
    // getCursorPosition fills both values; only the line is used.
    form.SynEditor->getCursorPosition(&line, &index);
    return line;
}

QString namedScript(const QString& name)
{
    // CRLF line endings, as in script files on disk; the body adds "ran <name>", so the output
    // shows which file ran.
    return QStringLiteral("program %1;\r\nbegin\r\n  Memo2.Lines.Add('ran %1');\r\nend.\r\n").arg(name);
}

class ScriptFolders : public ::testing::Test {
protected:
    // Builds a temporary data tree: a generic root with one script at its top and one nested two
    // folders deep, and a user root holding a .nbl script.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Node captions resolve against these globals; the trailing slash lets file paths be
        // appended directly.
        DataDir = dir.path() + "/";
        GenericDir = DataDir + "_Generic/";
        CurrentUser = "JSMITH";
        UserDir = DataDir + "JSMITH/";
        writeFile(GenericDir + "Template.nbs", namedScript("Template"));
        writeFile(GenericDir + "Banks/Deep/Statement.nbs", namedScript("Statement"));
        writeFile(UserDir + "Mail/Inbox.nbl", namedScript("Inbox"));
        // The host reads its selection from the fake tree, which must outlive the harness.
        host().ScriptTree = &tree;
    }
    TScriptForm& host() { return h.host(); }

    // Members are destroyed in reverse order, so h goes first and the tree and directory it refers
    // to are still there while it does.
    QTemporaryDir dir;
    FakeTree tree;
    ScriptHarness h;
};

} // namespace

TEST(Host, CreatedHiddenWithTheTemplateCompiled)
{
    ScriptHarness h;
    TScriptForm& host = h.host();
    // The host is created hidden, with named widgets and a read-only output pane.
    EXPECT_FALSE(host.isVisible());
    EXPECT_EQ(host.objectName(), "ScriptForm");
    EXPECT_EQ(host.Memo2->objectName(), "Memo2");
    EXPECT_TRUE(host.Memo2->isReadOnly());
    EXPECT_EQ(host.SynEditor->objectName(), "SynEditor");
    const QStringList lines = host.editorLines();
    // The template has 16 lines; the last one is 11 spaces.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines.first(), "program Template;");
    EXPECT_EQ(lines.at(6), "procedure OnDocumentComplete(URL : string);");
    EXPECT_EQ(lines.at(14), "");
    EXPECT_EQ(lines.at(15), QString(11, ' '));
    // Creating the host compiles the template at once, with no run.
    EXPECT_EQ(h.output(), (QStringList {"Compiling...", "Compiled successfully"}));
    EXPECT_FALSE(host.Modified);
    // The template's empty event procedure takes the first page load.
    EXPECT_NO_THROW(host.DocumentCompleted("about:blank"));
}

TEST_F(ScriptFolders, NodesResolveToFilesBelowTheirRoot)
{
    struct Case {
        QStringList captions;
        QString path;    // relative to DataDir
        QString caption; // window caption afterwards
        QString ran;
    };
    // Folder nodes leave the title as it was; only a file node sets it to the editor name plus the
    // file name.
    const QString unchanged = host().windowTitle();
    const QList<Case> cases = {
        {{"Generic"}, "_Generic/Template.nbs", unchanged, "ran Template"},
        {{"Jsmith"}, "_Generic/Template.nbs", unchanged, "ran Template"},
        {{"Statement.nbs", "Deep", "Banks", "Generic"},
         "_Generic/Banks/Deep/Statement.nbs",
         "Quillo Script Editor - Statement.nbs",
         "ran Statement"},
        // The user's node differs from the user name in letter case only.
        {{"Inbox.nbl", "Mail", "Jsmith"}, "JSMITH/Mail/Inbox.nbl", "Quillo Script Editor - Inbox.nbl", "ran Inbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captions.join('/').toStdString());
        host().setWindowTitle(unchanged);
        tree.selected = {c.captions};
        // runSelected loads, compiles and runs the file; afterwards the file is marked unmodified
        // and RunIndex is -1.
        host().runHost().runSelected(&tree, RunBrowser::Embedded);
        EXPECT_EQ(host().ScriptFileName, DataDir + c.path);
        EXPECT_EQ(CurrentScriptPath, DataDir + c.path);
        EXPECT_EQ(host().windowTitle(), c.caption);
        EXPECT_FALSE(host().Modified);
        EXPECT_EQ(h.output(), (QStringList {"Compiling...", "Compiled successfully", c.ran, "Successfully executed"}));
        EXPECT_EQ(host().state().RunIndex, -1);
    }
}

TEST_F(ScriptFolders, ZeroOrTwoSelectedNodesDoNothing)
{
    const QStringList before = host().editorLines();
    const QStringList output = h.output();
    // An empty selection and a two-node selection both leave the editor and the output untouched.
    for (const QList<QStringList>& selection :
         {QList<QStringList> {}, QList<QStringList> {{"Template.nbs", "Generic"}, {"Inbox.nbl", "Mail", "Jsmith"}}}) {
        tree.selected = selection;
        host().runHost().runSelected(&tree, RunBrowser::Embedded);
        EXPECT_EQ(host().editorLines(), before);
        EXPECT_EQ(h.output(), output);
    }
}

TEST_F(ScriptFolders, AnUnreadableFileStopsTheRunAndKeepsTheEditorText)
{
    host().setEditorLines({"program Kept;", "begin", "end."});
    const QString file = host().ScriptFileName;
    const QString title = host().windowTitle();
    // The node resolves to a path under the generic root that does not exist.
    tree.selected = {{"Missing.nbs", "Generic"}};
    // runSelected returns false and reports exactly one error naming the full path.
    EXPECT_FALSE(host().runHost().runSelected(&tree, RunBrowser::Embedded));
    ASSERT_EQ(h.errors().size(), 1);
    EXPECT_TRUE(h.errors().first().contains(GenericDir + "Missing.nbs")) << h.errors().first().toStdString();
    // Nothing changed: not the text, the file a Save writes, nor the title.
    EXPECT_EQ(host().editorLines().first(), "program Kept;");
    EXPECT_EQ(host().ScriptFileName, file);
    EXPECT_EQ(host().windowTitle(), title);
    EXPECT_EQ(host().state().RunIndex, -1);
}

TEST_F(ScriptFolders, AFailedCompilationIsNotExecuted)
{
    writeFile(GenericDir + "Broken.nbs", "program Broken;\nbegin\n  Memo2.Lines.Add('x');\n  Undefined;\nend.\n");
    tree.selected = {{"Broken.nbs", "Generic"}};
    // Set to external first to show that a failed compilation keeps the choice, even though the
    // run asks for the embedded browser.
    host().state().ExecuteBrowser = ebExternal;
    host().runHost().runSelected(&tree, RunBrowser::Embedded);
    const QStringList out = h.output();
    ASSERT_EQ(out.size(), 3) << out.join('\n').toStdString();
    EXPECT_EQ(out.at(0), "Compiling...");
    // The message as the editor, qscript and the unattended runs place it.
    EXPECT_TRUE(out.at(1).startsWith("Broken.nbs(4,3) Error: ")) << out.at(1).toStdString();
    EXPECT_TRUE(out.at(1).contains("Undefined")) << out.at(1).toStdString();
    EXPECT_EQ(out.at(2), "Compilation failed");
    // Nothing ran and the browser choice was not reset.
    EXPECT_EQ(host().state().ExecuteBrowser, ebExternal);
    // The caret stands on the failing line.
    EXPECT_EQ(caretLine(host()), 3);
}

TEST(Host, RuntimeErrorOfTheMainBlockIsOneLineAndTheProgramStaysLoaded)
{
    ScriptHarness h;
    ASSERT_TRUE(h.compile("program P;\n"
                          "var n: Integer;\n"
                          "procedure OnDocumentComplete(URL : string);\n"
                          "begin\n"
                          "  Memo2.Lines.Add('loaded ' + URL);\n"
                          "end;\n"
                          "begin\n"
                          "  n := 0;\n"
                          "  Memo2.Lines.Add('before');\n"
                          "  n := 10 div n;\n"
                          "  Memo2.Lines.Add('after');\n"
                          "end."));
    // ExecuteScript returns false; the output holds the two compile lines, "before" and one error
    // line, without "after".
    EXPECT_FALSE(h.host().ExecuteScript());
    const QStringList out = h.output();
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out.at(2), "before");
    // An unsaved script is named "script".
    EXPECT_TRUE(QRegularExpression("^script\\(10,\\d+\\) Runtime error: Division by zero$").match(out.at(3)).hasMatch())
        << out.at(3).toStdString();
    EXPECT_EQ(caretLine(h.host()), 9);
    // The compiled program stays loaded after the error, so its OnDocumentComplete still runs on
    // the next page load.
    h.host().DocumentCompleted("http://example.test/a");
    EXPECT_EQ(h.output().last(), "loaded http://example.test/a");
}

TEST(Host, ScriptVariablesReachTheEditorAndTheOutputPane)
{
    ScriptHarness h;
    // Memo1 is the editor holding the program's own five lines, the first being "program Vars;";
    // Self.Caption is the window title.
    ASSERT_TRUE(h.run("program Vars;\n"
                      "begin\n"
                      "  Memo2.Lines.Add(IntToStr(Memo1.Lines.Count) + ' ' + Memo1.Lines[0]);\n"
                      "  Memo2.Lines.Add(Self.Caption);\n"
                      "end."));
    const QStringList out = h.output();
    // Two compile lines, the two added lines and the success line.
    ASSERT_EQ(out.size(), 5);
    EXPECT_EQ(out.at(2), "5 program Vars;");
    EXPECT_EQ(out.at(3), "Quillo Script Editor");
    EXPECT_EQ(out.at(4), "Successfully executed");
}

TEST(Host, LinesFromNoFileRunThroughTheHost)
{
    ScriptHarness h;
    QList<int> failures;
    // Collects the status each failed signal carries.
    QObject::connect(&h.host().runHost(), &RunHost::failed, &h.host(),
                     [&failures](int status, const QString&) { failures << status; });
    // Set so the test can show that runText errors name "script" and not this earlier file.
    h.host().ScriptFileName = "/somewhere/earlier.nbs";
    const QStringList played {"program Rec;", "begin", "  Memo2.Lines.Add(Memo1.Lines[2]);", "end."};
    // runText puts the lines into the editor and runs them; Memo1.Lines[2] is the third played
    // line.
    EXPECT_TRUE(h.host().runHost().runText(played, RunBrowser::AsIs));
    EXPECT_EQ(h.output(), (QStringList {"Compiling...", "Compiled successfully", "  Memo2.Lines.Add(Memo1.Lines[2]);",
                                        "Successfully executed"}));
    EXPECT_EQ(h.host().editorLines(), played);
    EXPECT_TRUE(failures.isEmpty());
    // Errors are placed in "script", not in the file read before.
    EXPECT_FALSE(h.host().runHost().runText({"program Rec;", "begin", "  Nope;", "end."}, RunBrowser::AsIs));
    EXPECT_EQ(failures, QList<int> {run::CompileError});
    EXPECT_TRUE(h.output().join('\n').contains("script(3,")) << h.output().join('\n').toStdString();
    EXPECT_TRUE(h.prompts().records().isEmpty());
}

TEST(Host, StartAddressIsTheLastNavigateLine)
{
    // Case is ignored in "navigate" and the last Navigate line wins; an unterminated string, or no
    // Navigate at all, gives an empty address.
    EXPECT_EQ(FindStartAddress({"begin", "  navigate('http://a.test/');", "  Navigate('http://b.test/x');", "end."}),
              "http://b.test/x");
    EXPECT_EQ(FindStartAddress({"  Navigate('http://a.test/"}), "");
    EXPECT_EQ(FindStartAddress({"begin", "end."}), "");
}

TEST(Host, ScriptAddressesReadAsAUserMeansThem)
{
    const QString cwd = QDir::currentPath();
    const struct {
        QString text;
        QString url;
    } cases[] = {
        {"http://127.0.0.1:8080/a?b=1", "http://127.0.0.1:8080/a?b=1"},
        {"  https://example.test/  ", "https://example.test/"},
        {"about:blank", "about:blank"},
        {"www.example.test", "http://www.example.test"},
        {"example.test/path", "http://example.test/path"},
        {"localhost:8080/x", "http://localhost:8080/x"},
        {"127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"/tmp/page.html", "file:///tmp/page.html"},
        {"./page.html", QUrl::fromLocalFile(cwd + "/page.html").toString()},
        {"~/page.html", QUrl::fromLocalFile(QDir::homePath() + "/page.html").toString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptAddress(c.text).toString(), c.url) << c.text.toStdString();
    EXPECT_FALSE(ScriptAddress("http://[zz]/").isValid()); // stays invalid, so loading it fails
}

TEST(Host, TheAccessorCreatesOneHiddenHost)
{
    // No host exists before the first call.
    ASSERT_EQ(ScriptFormIfCreated(), nullptr);
    // The first call creates the host and compiles the template; later calls return the same
    // object.
    TScriptForm& first = ScriptForm();
    EXPECT_EQ(&ScriptForm(), &first);
    EXPECT_EQ(ScriptFormIfCreated(), &first);
    EXPECT_FALSE(first.isVisible());
    EXPECT_EQ(first.outputLines(), (QStringList {"Compiling...", "Compiled successfully"}));
    // Deleting the host resets what ScriptFormIfCreated returns to null.
    delete &first;
    EXPECT_EQ(ScriptFormIfCreated(), nullptr);
}
