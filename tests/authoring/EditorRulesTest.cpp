// The script editor's rules without a window: Save As names, the completion
// list, the texts, the debugger's precondition, the command states and which
// tree selection the editor loads.
#include "authoring/DebugSession.h"
#include "authoring/EditorCommands.h"
#include "authoring/EditorRules.h"

#include "runhost/Registration.h"
#include "core/Session.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::authoring;

TEST(EditorRules, SaveAsKeepsAGivenExtensionAndOtherwiseTakesTheFilters)
{
    struct Case {
        const char* chosen;
        int filter;
        const char* written;
    };
    // Each case pairs a chosen path and filter index with the name written. "/d/x" takes ".nbl"
    // for filter 0 and ".nbs" for filter 1, and filter 2 adds nothing. A name that already has an
    // extension, even in capitals, keeps it. "/d.dir/x" shows that a dot in a folder name does not
    // count as the file's extension.
    const Case cases[] = {
        {"/d/x", 0, "/d/x.nbl"},         {"/d/x", 1, "/d/x.nbs"},     {"/d/x", 2, "/d/x"},
        {"/d/x.txt", 0, "/d/x.txt"},     {"/d/x.txt", 1, "/d/x.txt"}, {"/d/x.NBS", 0, "/d/x.NBS"},
        {"/d.dir/x", 1, "/d.dir/x.nbs"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveAsFileName(c.chosen, c.filter), c.written) << c.chosen << " " << c.filter;
    // The filters come as one string joined by ";;", in the form a file dialog takes.
    // SaveFilterIndex maps each filter's text back to its position, so the indexes in the cases
    // above are positions in this list.
    const QStringList filters = SaveScriptFilters().split(";;");
    ASSERT_EQ(filters.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SaveFilterIndex(filters[i]), i);
    EXPECT_TRUE(filters[0].contains("*.nbl"));
    EXPECT_TRUE(filters[1].contains("*.nbs"));
}

TEST(EditorRules, DialogsStartInTheSharedAndTheUsersFolders)
{
    // These globals are assigned directly, and the folder functions read them. The open folder
    // keeps GenericDir's trailing slash, while the save folder drops UserDir's: "/data/ALICE/"
    // becomes "/data/ALICE".
    GenericDir = "/data/_Generic/";
    UserDir = "/data/ALICE/";
    EXPECT_EQ(OpenScriptFolder(), "/data/_Generic/");
    EXPECT_EQ(SaveScriptFolder(), "/data/ALICE");
    EXPECT_EQ(OpenScriptFilter(), "Script Files (*.nbl *.nbs)");
}

TEST(EditorRules, CompletionListHoldsTheFunctionsThenTheProceduresUnderTheirHeaders)
{
    const QStringList list = CompletionEntries();
    // The layout is the functions' header at 0, functions at 1 to 40, the procedures' header at 41
    // and procedures at 42 to 67. That makes 40 + 26 + 2 = 68 entries.
    ASSERT_EQ(list.size(), 68);
    EXPECT_EQ(list[0], "(* functions *)");
    EXPECT_EQ(list[41], "(* procedures *)");
    EXPECT_TRUE(IsCompletionHeader(list[0]) && IsCompletionHeader(list[41]));
    EXPECT_EQ(list[1].section('(', 0, 0), "CheckRadioValue");
    EXPECT_EQ(list[40].section('(', 0, 0), "WinExec");
    EXPECT_EQ(list[42], "ClickButton(sName: string);");
    EXPECT_EQ(list[67], "WriteToLog(sLogFile, sDateTime, Str: string);");
    // Entries are compared as exact strings, so the spacing of each signature, such as "sCaption :
    // string", is part of the rule.
    EXPECT_EQ(list[2], "ClickButtonUsingCaption(sCaption : string): boolean;");
    EXPECT_TRUE(list.contains("HyperLinkExists(sLink) : string;"));
    EXPECT_TRUE(list.contains("GetSelectedFunction() : string;"));
    for (const QString& entry : list) {
        if (IsCompletionHeader(entry))
            continue;
        // Every entry names a routine of the library, without the word that declares it.
        const QString name = entry.section(QRegularExpression("[(:; ]"), 0, 0);
        EXPECT_NE(script::FindLibraryEntry(name), nullptr) << entry.toStdString();
        EXPECT_FALSE(entry.startsWith("function ", Qt::CaseInsensitive)) << entry.toStdString();
        EXPECT_FALSE(entry.startsWith("procedure ", Qt::CaseInsensitive)) << entry.toStdString();
    }
}

TEST(EditorRules, TextsOfTheWindow)
{
    // The caret text starts with a space and shows line and column exactly as passed.
    EXPECT_EQ(CaretStatusText(12, 3), " Line 12: 3");
    // An empty search text is still quoted, which is what Find Next shows before any search.
    EXPECT_EQ(CannotFindText(""), "Cannot find \"\"");
    EXPECT_EQ(CannotFindText("abc"), "Cannot find \"abc\"");
    EXPECT_EQ(EditorCaption("/data/ALICE/login.nbl"), "Quillo Script Editor - login.nbl");
    EXPECT_EQ(SaveChangesQuestion("/data/ALICE/a.nbs"),
              "Changes have been made to \"a.nbs\"? Do you want to save changes?");
}

TEST(EditorRules, DebuggerNeedsScriptEndWhenTheScriptHandlesPageLoads)
{
    // A plain program passes. A lowercase "ondocumentcomplete" handler without the end marker is
    // reported. The same handler in other case with the "{ quilloscriptend }" comment passes.
    EXPECT_FALSE(LacksScriptEnd({"program a;", "begin", "end."}));
    EXPECT_TRUE(LacksScriptEnd({"procedure ondocumentcomplete(URL : string);", "begin end;"}));
    EXPECT_FALSE(LacksScriptEnd({"procedure OnDocumentComplete(URL : string);", "{ quilloscriptend }"}));
}

TEST(EditorCommands, DebugRunRestoreAndActivationInBothHostModes)
{
    // A fresh command set starts with every command enabled.
    EditorCommands c;
    for (const QString& name : c.names())
        EXPECT_TRUE(c.enabled(name)) << name.toStdString();
    // A debug run turns off the script, edit and action menus and the file and edit buttons, and
    // keeps the debug menu with run, step and abort on.
    c.EnterDebugRun();
    for (const char* off :
         {"mnuScript", "mnuEdit", "mnuAction", "tbOpen", "tbSave", "tbUndo", "tbCut", "tbCopy", "tbPaste"})
        EXPECT_FALSE(c.enabled(off)) << off;
    for (const char* on : {"mnuDebug", "tbRun", "tbStepInto", "tbStepOver", "tbAbort"})
        EXPECT_TRUE(c.enabled(on)) << on;
    // Activating during a debug run keeps the debug controls.
    c.Activate(0, true);
    EXPECT_FALSE(c.enabled("mnuScript"));
    EXPECT_TRUE(c.enabled("mnuOpenScript"));
    // Activating with no run in host mode 0 restores every command.
    c.Activate(0, false);
    for (const QString& name : c.names())
        EXPECT_TRUE(c.enabled(name)) << name.toStdString();
    // Host mode 1 turns off open, Save As, parameters, execute, find and all debug commands and
    // buttons. Save, its menu and Compile stay on.
    c.Activate(1, false);
    for (const char* off : {"mnuOpenScript", "mnuSaveAs", "mnuParameters", "mnuActionExecute", "mnuFind", "mnuFindNext",
                            "mnuDebug", "mnuBreakPoint", "mnuDebugVar", "mnuDebugCopyToClipboard", "tbOpen", "tbRun",
                            "tbStepInto", "tbStepOver", "tbAbort"})
        EXPECT_FALSE(c.enabled(off)) << off;
    for (const char* on : {"mnuSave", "tbSave", "mnuScript", "mnuActionCompile"})
        EXPECT_TRUE(c.enabled(on)) << on;
    // MenuOf gives the menu that holds an item, and an empty string for a tool button.
    EXPECT_EQ(EditorCommands::MenuOf("mnuSave"), "mnuScript");
    EXPECT_EQ(EditorCommands::MenuOf("tbSave"), "");
}

TEST(EditorRules, ActivationLoadsAnotherScriptOrTheTemplateForARoot)
{
    // The folders live in a temporary directory that is removed when the test ends, so nothing is
    // left under real data.
    QTemporaryDir dir;
    DataDir = dir.path() + "/";
    GenericDir = DataDir + "_Generic/";
    UserDir = DataDir + "ALICE/";
    CurrentUser = "ALICE";
    // A folder whose name ends in ".nbs" checks that only files count as scripts.
    QDir().mkpath(UserDir + "logins.nbs"); // a folder that looks like a script
    const QString template_ = GenericDir + "Template.nbs";
    const QString a = UserDir + "a.nbs";
    // A selection is the node's text followed by its parents'. Another script in the user's folder
    // counts as a different script. "A.NBS" matches the loaded a.nbs regardless of case. A root
    // alone names the template, unless the template is already loaded. A non-script, a folder and
    // an empty selection all give false.
    EXPECT_TRUE(SelectionNamesOtherScript({"b.nbl", "ALICE"}, a));
    EXPECT_FALSE(SelectionNamesOtherScript({"A.NBS", "ALICE"}, a));
    EXPECT_FALSE(SelectionNamesOtherScript({"notes.txt", "ALICE"}, a));
    EXPECT_FALSE(SelectionNamesOtherScript({"logins.nbs", "ALICE"}, a));
    EXPECT_TRUE(SelectionNamesOtherScript({"Generic"}, a));
    EXPECT_FALSE(SelectionNamesOtherScript({"Generic"}, template_));
    EXPECT_FALSE(SelectionNamesOtherScript({}, a));
}
