// The library as scripts see it: the declarations in order, their parameter
// lists, and the variables of the two engines.
#include "runhost/Registration.h"
#include "tests/support/ScriptHarness.h"

#include <QGuiApplication>
#include <algorithm>
#include <QSet>
#include <gtest/gtest.h>

using namespace quillo::script;
using namespace quillo::script::test;

TEST(Registration, NinetyDeclarationsInCatalogueOrder)
{
    // The 90 names in the order scripts see them; the string is split on single spaces, so no name
    // may contain one.
    const QStringList expected =
        QStringLiteral(
            "GoHome Navigate Fill ClickButton ClickImageButton ShowMessage GetParam SetParam DelParam IsLastScript "
            "Writeln "
            "Readln ClickHyperLink IsPartOf GetSelectedFunction QuilloFunction WriteToLog DeleteFile ExtractHyperLinks "
            "HyperLinkExists ClickPartialHyperLink GetHyperLinkFile GetURLFile ClickButtonUsingCaption "
            "ClickMultiHyperLink "
            "GoToURL CheckRadioValue Sleep FillLogin FillFieldInFrame ClickButtonInFrame ExecuteWebScript "
            "DeleteIECache "
            "SelectListItem QuilloScriptEnd PrintWebPage GetTableCell SubmitForm FillTextArea GetArrayParam "
            "SaveWebPageToFile GetWebPageTitle CopyTextToClipBoard ClickButtonValue ExtractURLParam "
            "OpenInternetExplorer "
            "SelectListIndex GetTableCellURLS GetTopicURLS TextSaveToFile TextAppendToFile InsertDomainToURLS PosEx "
            "MidStr "
            "RightStr TrimRight TrimLeft DirectoryExists FileExists GetCurrentDir SetCurrentDir CreateDir RemoveDir "
            "ForceDirectories SelectDirectory ExtractFileDir ExtractFilePath ExtractFileName Rewrite Reset Writefl "
            "Readfl "
            "EndOfFile CloseFile ClickHotSpot InlineClear InlineAdd InlineGetStr ExecuteActiveScript "
            "ExecuteInlineVBScript "
            "ExecuteInlineJScript WinExec GetActiveBrowserWindow GetActiveWindow SendString SendKeyPress "
            "SendStringToWindow SendKeyPressToWindow IsExecuteScriptIE SetExecuteBrowser")
            .split(' ');
    const auto declarations = CatalogueDeclarations();
    // The catalogue holds exactly 90 declaration texts, indexed 0 to 89 by the checks below.
    ASSERT_EQ(declarations.size(), 90u);
    QStringList names;
    // DeclarationName takes the routine's name out of a declaration text, e.g. "procedure GoHome;"
    // gives GoHome.
    for (const char* d : declarations)
        names.append(DeclarationName(d));
    EXPECT_EQ(names, expected);
    // The texts that differ from the usual form are kept as they are.
    EXPECT_STREQ(declarations[59], "function GetCurrentDir: string");
    EXPECT_STREQ(
        declarations[64],
        "function SelectDirectory(const Caption: string; const Root: WideString; var Directory: string): Boolean; ");
    EXPECT_STREQ(declarations[51], "procedure InsertDomainToURLS(sDomain: string; var sText: string);");
    EXPECT_STREQ(declarations[52], "function PosEx(const SubStr, S: string; Offset: integer): Integer;");
    EXPECT_STREQ(declarations[0], "procedure GoHome;");
    EXPECT_STREQ(declarations[89], "function SetExecuteBrowser(sBrowser: string) : boolean;");
}

TEST(Registration, EveryDeclarationHasItsFunction)
{
    QStringList missing;
    // Every catalogue name must resolve through FindLibraryEntry; the names that do not are
    // collected, so one failure lists all of them.
    for (const char* d : CatalogueDeclarations())
        if (!FindLibraryEntry(DeclarationName(d)))
            missing.append(DeclarationName(d));
    EXPECT_TRUE(missing.isEmpty()) << "without a function: " << missing.join(", ").toStdString();

    // Each group entry has a place of its own and a name of its own: nothing
    // twice, nothing extra.
    QStringList declared;
    // Both sides are upper-cased, so the comparison with the group entries ignores letter case.
    for (const char* d : CatalogueDeclarations())
        declared.append(DeclarationName(d).toUpper());
    QStringList entries;
    QList<int> places;
    // The five groups together must cover the catalogue exactly: 90 entries, the same sorted list
    // of names and 90 distinct names, so nothing is duplicated or extra.
    for (auto group : {HostFunctions(), FormFunctions(), PageReadFunctions(), SystemFunctions(), KeyboardFunctions()})
        for (const LibraryEntry& e : group) {
            entries.append(DeclarationName(e.declaration).toUpper());
            places.append(e.position);
        }
    EXPECT_EQ(entries.size(), 90);
    entries.sort();
    declared.sort();
    EXPECT_EQ(entries, declared);
    EXPECT_EQ(QSet<QString>(entries.begin(), entries.end()).size(), 90);
    // Sorted positions must run 1, 2, ..., 90 with no gap or repeat; positions {1, 3}, for
    // example, would fail at index 1.
    std::sort(places.begin(), places.end());
    for (int i = 0; i < places.size(); ++i)
        EXPECT_EQ(places.at(i), i + 1);
}

TEST(Registration, CallsMustMatchTheDeclaredParameters)
{
    ScriptHarness h;
    struct Case {
        const char* statement;
        bool compiles;
    };
    // Whether each statement compiles depends on the argument count and on var parameters:
    // ClickButton takes exactly one argument, and a literal cannot be passed to the var sText of
    // InsertDomainToURLS.
    const QList<Case> cases = {
        {"ClickButton('go');", true},
        {"ClickButton('go', 'twice');", false},
        {"ClickButton;", false},
        {"if IsPartOf('a', 'abc') then Navigate('about:blank');", true},
        {"s := 'x'; InsertDomainToURLS('http://a.test', s);", true},
        {"InsertDomainToURLS('http://a.test', 'literal');", false},
        {"n := PosEx('a', 'banana', 3);", true},
        {"s := GetCurrentDir;", true},
        {"if SelectDirectory('Pick', '', s) then s := '';", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Each statement sits in a program that declares s and n, so a failure can only come from
        // the call itself.
        EXPECT_EQ(h.compile(QStringLiteral("program Calls;\nvar s: string; n: Integer;\nbegin\n  %1\nend.")
                                .arg(QLatin1String(c.statement))),
                  c.compiles)
            << h.output().join('\n').toStdString();
        // The last output line is the compiler's verdict, and it must agree with the return value.
        EXPECT_EQ(h.output().last(), c.compiles ? "Compiled successfully" : "Compilation failed");
    }
}

// The debugger knows the names a run knows, bound to the same surfaces, and
// Application besides; a run does not know Application.
TEST(Registration, TheDebuggerDeclaresTheRunsVariablesAndApplication)
{
    ScriptHarness h;
    // The debugger is a second engine on the same host, compiled and executed apart from the
    // normal run.
    pascal::Engine& debugger = h.host().ScriptDebugger;
    // Wraps one body line in program D and compiles it in the debugger only.
    const auto debugCompiles = [&](const char* body) {
        debugger.SetScript({"program D;", "begin", body, "end."});
        return debugger.Compile();
    };
    h.host().setEditorLines({"first", "second"});
    // Memo1 is the editor, so Lines[1] is "second" from the two lines set just above.
    ASSERT_TRUE(debugCompiles("  Memo2.Lines.Add('memo1 has ' + Memo1.Lines[1]);"));
    h.host().Memo2->clear();
    EXPECT_TRUE(debugger.Execute());
    // A debugger run starts its output with "Start debug..." and has no compile lines.
    EXPECT_EQ(h.output(), QStringList({"Start debug...", "memo1 has second"}));
    // Application is known to the debugger; its Title is expected to follow the display name set
    // on the next line, before Execute.
    ASSERT_TRUE(debugCompiles("  Self.Caption := Application.Title + ' debug';"));
    QGuiApplication::setApplicationDisplayName("Quillo");
    h.host().Memo2->clear();
    EXPECT_TRUE(debugger.Execute());
    EXPECT_EQ(h.output(), QStringList {"Start debug..."});
    EXPECT_EQ(h.host().windowTitle(), "Quillo debug");

    // The normal engine rejects Application but knows Memo1 and Memo2: Memo1.Clear leaves the
    // editor with one empty line.
    EXPECT_FALSE(h.compile("program N;\nbegin\n  Application.ProcessMessages;\nend."));
    EXPECT_TRUE(h.run("program N;\nbegin\n  Memo1.Clear;\n  Memo2.Lines.Add('ok');\nend."));
    EXPECT_TRUE(h.host().editorLines() == QStringList {""});
    EXPECT_TRUE(h.output().contains("ok"));
}

TEST(Registration, CompileEventAfterDebugCompilationUsesTheDebugger)
{
    ScriptHarness h;
    pascal::Engine& debugger = h.host().ScriptDebugger;
    debugger.SetScript({"program D;", "procedure OnDocumentComplete(URL : string);", "begin", "  Self.Caption := URL;",
                        "end;", "begin", "end."});
    ASSERT_TRUE(debugger.Compile());
    ASSERT_TRUE(debugger.Execute());
    // A debug compilation empties the normal engine's text: page loads go to the debugger.
    h.host().PSScript.SetScript({"   ", ""});
    h.host().DocumentCompleted("http://example.test/debugged");
    EXPECT_EQ(h.host().windowTitle(), "http://example.test/debugged");
}
