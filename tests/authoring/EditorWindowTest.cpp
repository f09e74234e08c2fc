// The script editor as a user meets it: Save As names and filters, Save after
// a root node, Find and Find Next, activation over unsaved changes, the close
// question, the plug-in host's rules, compile errors, the caret panel and the
// completion list.
#include "tests/authoring/EditorFixture.h"

#include "authoring/EditorRules.h"
#include "authoring/FindDialog.h"
#include "authoring/OutputPane.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

using namespace quillo;
using namespace quillo::test;

namespace {

// The editor fixture unchanged, under this suite's name.
class EditorWindowTest : public EditorTest { };

TEST_F(EditorWindowTest, OpensOnTheSelectedScriptWithItsComponents)
{
    // openOn selects a.nbs in the tree and triggers the Script action, so the editor loads that
    // file.
    openOn("a.nbs");
    EXPECT_TRUE(editor().isVisible());
    EXPECT_EQ(editor().windowTitle(), "Quillo Script Editor - a.nbs");
    // The file is written with CRLF, but the lines come back without "\r".
    EXPECT_EQ(host().editorLines().mid(0, 3), QStringList({"program a;", "begin", "  Writeln('a');"}));
    // Children are found by object name, so renaming any of these widgets or actions fails here.
    for (const char* name :
         {"DebugToolbar", "ScriptMainMenu", "SynEditor", "Memo2",     "ScriptStatusBar", "tbOpen",     "tbSave",
          "tbUndo",       "tbCut",          "tbCopy",    "tbPaste",   "tbRun",           "tbStepInto", "tbStepOver",
          "tbAbort",      "mnuScript",      "mnuEdit",   "mnuAction", "mnuDebug",        "pmnuEditor"})
        EXPECT_NE(editor().findChild<QObject*>(name), nullptr) << name;
    EXPECT_EQ(item("mnuSave")->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(item("mnuDAbort")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F6));
    EXPECT_EQ(editor().findChild<QToolButton*>("tbStepOver")->toolTip(), "Step Over");
    // The caret panel follows the caret.
    caretTo(3, 3);
    EXPECT_EQ(editor().ScriptStatusBar->text(), " Line 3: 3");
    key(Qt::Key_Right);
    EXPECT_EQ(editor().ScriptStatusBar->text(), " Line 3: 4");
}

TEST_F(EditorWindowTest, SaveAsTakesTheExtensionOfTheChosenFilterOnlyForANameWithoutOne)
{
    struct Case {
        const char* name;
        int filter;
        const char* written;
    };
    // The cases run in order on one editor, and each Save As renames the loaded script. The last
    // case leaves "z.txt" as the script, which the cancel check below relies on.
    const Case cases[] = {
        {"x", 1, "x.nbs"}, {"x", 0, "x.nbl"}, {"y", 2, "y"}, {"x.txt", 1, "x.txt"}, {"z.txt", 0, "z.txt"}};
    const QStringList filters = authoring::SaveScriptFilters().split(";;");
    openOn("a.nbs");
    for (const Case& c : cases) {
        // Removing the target first keeps a file from an earlier run from passing the content
        // check.
        QFile::remove(userDir() + c.written);
        key(Qt::Key_End, Qt::ControlModifier);
        // Typing at the end marks the script modified, so each Save As has a change to clear.
        QTest::keyClicks(text(), "{x}");
        ASSERT_TRUE(host().Modified);
        answers.clear();
        // The answer to the file dialog is the chosen path plus the text of the chosen filter,
        // which decides the extension.
        answers.answer(QStringList {userDir() + c.name, filters[c.filter]});
        item("mnuSaveAs")->trigger();
        // The file holds the editor lines joined by CRLF, with a CRLF after the last line.
        EXPECT_EQ(fileText(userDir() + c.written), host().editorLines().join("\r\n") + "\r\n") << c.written;
        EXPECT_EQ(host().ScriptFileName, userDir() + c.written);
        EXPECT_EQ(editor().windowTitle(), QString("Quillo Script Editor - ") + c.written);
        EXPECT_EQ(host().outputLines().last(), "Script saved as " + userDir() + c.written);
        EXPECT_FALSE(host().Modified);
    }
    // Cancelled: nothing written, nothing changed.
    answers.clear();
    // An invalid QVariant answers the dialog as cancelled.
    answers.answer(QVariant());
    item("mnuSaveAs")->trigger();
    EXPECT_EQ(host().ScriptFileName, userDir() + "z.txt");
}

TEST_F(EditorWindowTest, SaveAfterSelectingARootWritesTheTemplate)
{
    openOn("a.nbs");
    // Selecting the "Generic" root and coming back to the editor loads the shared Template.nbs in
    // place of a.nbs.
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("Generic"));
    activateEditor();
    EXPECT_EQ(host().ScriptFileName, GenericDir + "Template.nbs");
    key(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text(), "// mine");
    // F2 is Save's shortcut, as checked in the first test.
    key(Qt::Key_F2);
    EXPECT_TRUE(fileText(GenericDir + "Template.nbs").contains("// mine"));
    EXPECT_EQ(host().outputLines().last(), "Script saved to " + GenericDir + "Template.nbs");
    EXPECT_FALSE(host().Modified);
    // The save went to the template only; the script shown before it is untouched.
    EXPECT_FALSE(fileText(userDir() + "a.nbs").contains("// mine"));
}

TEST_F(EditorWindowTest, FindNextBeforeAnyFindAndTheFindDialog)
{
    openOn("a.nbs");
    // F3 before any Find searches for the empty text, which gives one information message and no
    // dialog.
    key(Qt::Key_F3);
    ASSERT_EQ(answers.records().size(), 1);
    EXPECT_EQ(answers.records()[0].text, "Cannot find \"\"");
    EXPECT_EQ(answers.records()[0].messageKind, MessageKind::Information);

    key(Qt::Key_F, Qt::ControlModifier);
    authoring::TFindDialog* find = editor().ScriptFindDialog;
    ASSERT_TRUE(find->isVisible());
    const QRect g = editor().frameGeometry();
    // The dialog's top-left corner sits at the editor frame's centre, rounded up: a frame 801 wide
    // puts it 401 pixels from the left edge.
    EXPECT_EQ(find->pos(), QPoint(g.left() + (g.width() + 1) / 2, g.top() + (g.height() + 1) / 2));
    find->edFind->setText("writeln");
    QTest::mouseClick(find->bnFindNext, Qt::LeftButton);
    // Without Match Case, "writeln" finds "Writeln" and leaves it selected.
    EXPECT_EQ(text()->selectedText(), "Writeln");
    // Case matters when asked; the search goes on from the found text.
    answers.clear();
    find->chkMatchCase->setChecked(true);
    // The next search starts after the selected match. Case now matters, and no lowercase
    // "writeln" follows, so one message is shown.
    QTest::mouseClick(find->bnFindNext, Qt::LeftButton);
    ASSERT_EQ(answers.texts(), QStringList({"Cannot find \"writeln\""}));
    // Upwards finds what lies before the caret.
    find->chkMatchCase->setChecked(false);
    find->edFind->setText("program");
    QTest::mouseClick(find->bnFindNext, Qt::LeftButton);
    EXPECT_EQ(answers.texts().size(), 2);
    find->rbUp->setChecked(true);
    key(Qt::Key_F3);
    EXPECT_EQ(text()->selectedText(), "program");
    EXPECT_EQ(answers.texts().size(), 2);
    find->hide();
}

TEST_F(EditorWindowTest, ActivationAfterSelectingAnotherScriptWithUnsavedChangesAsksOnce)
{
    // Yes runs first, then No. The file is rewritten each round, so "{edit}" is in it only if that
    // round saved.
    for (bool save : {true, false}) {
        writeFile(userDir() + "a.nbs", "program a;\r\nbegin\r\nend.\r\n");
        openOn("a.nbs");
        key(Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(text(), "{edit}");
        // Selecting another script does not switch at once; the switch and the question come when
        // the editor is activated.
        ASSERT_TRUE(window->tvQuillo->SelectNodeByText("b.nbl"));
        answers.clear();
        answers.answer(save);
        // After one question about a.nbs, b.nbl is loaded whatever the answer, and the modified
        // flag is cleared.
        activateEditor();
        EXPECT_EQ(answers.texts(), QStringList({"Changes have been made to \"a.nbs\"? Do you want to save changes?"}));
        EXPECT_EQ(fileText(userDir() + "a.nbs").contains("{edit}"), save);
        EXPECT_EQ(host().ScriptFileName, userDir() + "b.nbl");
        EXPECT_EQ(host().editorLines().first(), "program b;");
        EXPECT_EQ(editor().windowTitle(), "Quillo Script Editor - b.nbl");
        EXPECT_FALSE(host().Modified);
        // Coming back once more asks nothing.
        activateEditor();
        EXPECT_EQ(answers.texts().size(), 1);
    }
}

TEST_F(EditorWindowTest, ClosingWithChangesAsksAndEachAnswerDoesItsPart)
{
    struct Case {
        QVariant answer;
        bool saved;
        bool open;
        bool kept;
    };
    // Yes saves and closes. No closes and throws away both the text and the breakpoint. Cancel
    // keeps the editor open with both.
    const Case cases[] = {{true, true, false, true}, {false, false, false, false}, {QVariant(), false, true, true}};
    for (const Case& c : cases) {
        writeFile(userDir() + "a.nbs", "program a;\r\nbegin\r\nend.\r\n");
        openOn("a.nbs");
        caretTo(2);
        // F5 toggles a breakpoint on the caret's line. caretTo(2) and HasBreakpoint(2) use the
        // same 1-based number.
        key(Qt::Key_F5); // a breakpoint, cleared when the changes are discarded
        key(Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(text(), "{edit}");
        answers.clear();
        answers.answer(c.answer);
        item("mnuExit")->trigger();
        ASSERT_EQ(answers.texts(),
                  QStringList({"Changes have been made to the script. Do you want to save changes before closing "
                               "Script Editor?"}));
        EXPECT_EQ(answers.records()[0].kind, PromptRecord::Question);
        EXPECT_EQ(fileText(userDir() + "a.nbs").contains("{edit}"), c.saved);
        EXPECT_EQ(editor().isVisible(), c.open);
        EXPECT_EQ(host().editorLines().join('\n').contains("{edit}"), c.kept);
        EXPECT_EQ(editor().debugger().HasBreakpoint(2), c.kept);
        // The breakpoints, the modified flag and the window are reset so the next case opens a
        // clean editor.
        editor().debugger().ClearBreakpoints(10);
        host().Modified = false;
        editor().hide();
    }
}

// File > Exit of the main window with changes in the editor asks as the
// editor's own close does: Cancel keeps both windows and the program; Yes and
// No end the program with status 0, the file saved or left as it was.
TEST_F(EditorWindowTest, ExitFromTheMainWindowAsksAboutTheEditorsChanges)
{
    struct Case {
        QVariant answer;
        bool saved;
        bool ends;
    };
    const Case cases[] = {{QVariant(), false, false}, {true, true, true}, {false, false, true}};
    for (const Case& c : cases) {
        // The trace names the answer, so a failure shows which case it came from.
        SCOPED_TRACE(c.answer.isValid() ? (c.answer.toBool() ? "Yes" : "No") : "Cancel");
        writeFile(userDir() + "a.nbs", "program a;\r\nbegin\r\nend.\r\n");
        window->show();
        openOn("a.nbs");
        key(Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(text(), "{edit}");
        answers.clear();
        answers.answer(c.answer);
        int status = -1;
        if (c.ends) {
            // The program's event loop, ended by the exit alone.
            QTimer::singleShot(0, window.get(), [this] { window->action("mnuFileExit")->trigger(); });
            QTimer fallback;
            fallback.setSingleShot(true);
            // If nothing ends the loop in 20 seconds, exit status 7 makes the failure show in
            // place of a hang. Status 0 can only come from the exit itself.
            QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(7); });
            fallback.start(20000);
            status = QApplication::exec();
        } else {
            // Cancel returns at once and keeps the loop's status at -1, since exec is never
            // entered.
            window->action("mnuFileExit")->trigger();
        }
        ASSERT_EQ(answers.texts(),
                  QStringList({"Changes have been made to the script. Do you want to save changes before closing "
                               "Script Editor?"}));
        EXPECT_EQ(answers.records()[0].kind, PromptRecord::Question);
        EXPECT_EQ(fileText(userDir() + "a.nbs").contains("{edit}"), c.saved);
        EXPECT_EQ(window->isVisible(), !c.ends);
        EXPECT_EQ(editor().isVisible(), !c.ends);
        EXPECT_EQ(status, c.ends ? 0 : -1);
        host().Modified = false;
        editor().hide();
    }
}

TEST_F(EditorWindowTest, PlugInHostDisablesTheFileRunFindAndDebugCommandsAndClosesWithoutAsking)
{
    // The mode is set before openOn so the activation applies the plug-in host's command states.
    HostMode = 1;
    openOn("a.nbs");
    for (const char* name : {"mnuOpenScript", "mnuSaveAs", "mnuParameters", "mnuActionExecute", "mnuFind",
                             "mnuFindNext", "mnuDRun", "mnuBreakPoint", "mnuDebugVar"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    for (const char* name : {"tbOpen", "tbRun", "tbStepInto", "tbStepOver", "tbAbort"})
        EXPECT_FALSE(editor().findChild<QToolButton*>(name)->isEnabled()) << name;
    EXPECT_TRUE(item("mnuSave")->isEnabled());
    EXPECT_TRUE(editor().findChild<QToolButton*>("tbSave")->isEnabled());
    // A menu's enabled state is read from its menuAction, the entry shown in the menu bar.
    EXPECT_FALSE(editor().findChild<QMenu*>("mnuDebug")->menuAction()->isEnabled());
    QTest::keyClicks(text(), "{edit}");
    answers.clear();
    // In this mode closing asks nothing even with unsaved text.
    editor().close();
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_FALSE(editor().isVisible());
    // Back in the main program everything returns.
    HostMode = 0;
    // Clearing the flag keeps the reopen from asking about the edit typed above.
    host().Modified = false;
    openOn("a.nbs");
    EXPECT_TRUE(item("mnuOpenScript")->isEnabled());
    EXPECT_TRUE(editor().findChild<QToolButton*>("tbRun")->isEnabled());
}

TEST_F(EditorWindowTest, CompileErrorPutsTheCaretOnItsPlaceAndMarksTheLine)
{
    openOn("a.nbs");
    setScript("program e;\nbegin\n  Writeln('x');\n  Undefined(1);\nend.");
    // Ctrl+F9 compiles without running.
    key(Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(host().outputLines().last(), "Compilation failed");
    int line = -1, index = -1;
    text()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(index, 2);
    const long pos = text()->positionFromLineIndex(3, 4);
    // SCI_INDICATORALLONFOR returns a bitmask of the indicators at a position. It is non-zero on
    // the failing line and zero on the line above it.
    EXPECT_NE(text()->SendScintilla(QsciScintillaBase::SCI_INDICATORALLONFOR, pos), 0);
    const long other = text()->positionFromLineIndex(2, 4);
    EXPECT_EQ(text()->SendScintilla(QsciScintillaBase::SCI_INDICATORALLONFOR, other), 0);
    // A compile that succeeds runs nothing; Execute runs and hides the editor for the browser.
    setScript("program ok;\nbegin\n  Writeln('ran');\nend.");
    key(Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(host().outputLines().last(), "Compiled successfully");
    // A successful compile clears the mark from the earlier error.
    EXPECT_EQ(text()->SendScintilla(QsciScintillaBase::SCI_INDICATORALLONFOR, pos), 0);
    // Plain F9 runs the script. The run writes "ran" and minimizes the editor.
    key(Qt::Key_F9);
    EXPECT_TRUE(host().outputLines().contains("ran"));
    EXPECT_TRUE(editor().windowState() & Qt::WindowMinimized);
    // The editor is restored so the following keys reach a shown window.
    editor().setWindowState(Qt::WindowNoState);
    // Execute hands the text to the run host: lines that do not compile are
    // marked as Compile marks them, and the editor stays.
    setScript("program e;\nbegin\n  Undefined(1);\nend.");
    key(Qt::Key_F9);
    EXPECT_EQ(host().outputLines().last(), "Compilation failed");
    EXPECT_NE(text()->SendScintilla(QsciScintillaBase::SCI_INDICATORALLONFOR, text()->positionFromLineIndex(2, 4)), 0);
    EXPECT_FALSE(editor().windowState() & Qt::WindowMinimized);
}

TEST_F(EditorWindowTest, OutputPaneNumbersItsLinesAndWidensForMoreDigits)
{
    openOn("a.nbs");
    auto* pane = editor().findChild<authoring::OutputPane*>("Memo2");
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isReadOnly());
    setScript("program n;\nvar i: Integer;\nbegin\n  for i := 1 to 9 do Writeln('x');\nend.");
    key(Qt::Key_F9);
    // Processing events lets the pane scroll and lay out its numbers before they are read.
    QCoreApplication::processEvents();
    // The pane follows the output; scrolled to the top it starts at 1.
    ASSERT_FALSE(pane->visibleLineNumbers().isEmpty());
    // After output the pane is scrolled to the end, so the last number shown equals the block
    // count.
    EXPECT_EQ(pane->visibleLineNumbers().last(), pane->blockCount());
    pane->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->visibleLineNumbers().first(), 1);
    const int narrow = pane->gutterWidth();
    EXPECT_GT(narrow, 0);
    // The text starts at or after the gutter's right edge, so the numbers never cover it.
    EXPECT_GE(pane->viewport()->geometry().left(), narrow);
    editor().setWindowState(Qt::WindowNoState);
    // With 150 more lines the count reaches three digits, and the gutter must widen.
    setScript("program n;\nvar i: Integer;\nbegin\n  for i := 1 to 150 do Writeln('x');\nend.");
    key(Qt::Key_F9);
    QCoreApplication::processEvents();
    EXPECT_GT(pane->gutterWidth(), narrow);
    editor().setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_GT(pane->blockCount(), 150);
    EXPECT_EQ(pane->visibleLineNumbers().last(), pane->blockCount());
}

TEST_F(EditorWindowTest, CompletionListOpensWithControlSpaceAndAfterAParenthesis)
{
    openOn("a.nbs");
    setScript("program c;\nbegin\n  \nend.");
    caretTo(3, 3);
    // "Navi" is the prefix. Return replaces it with the whole entry, so the line becomes the
    // indent plus the entry.
    QTest::keyClicks(text(), "Navi");
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(text()->isListActive());
    key(Qt::Key_Return);
    EXPECT_FALSE(text()->isListActive());
    // The expected text is taken from the list itself, so a change to the entry's signature does
    // not break the test.
    const QString entry = authoring::CompletionEntries().filter(QRegularExpression("^Navigate\\(")).value(0);
    ASSERT_FALSE(entry.isEmpty());
    EXPECT_EQ(host().editorLines()[2], "  " + entry);
    // "(" opens it too; a header inserts nothing.
    setScript("program c;\nbegin\n  \nend.");
    caretTo(3, 3);
    QTest::keyClicks(text(), "(");
    // After "(" the list opens later rather than at once, so the test waits up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text()->isListActive(); }, 2000));
    // Return on a header closes the list and inserts nothing, so only the "(" remains.
    key(Qt::Key_Return); // the first line is the functions' header
    EXPECT_FALSE(text()->isListActive());
    EXPECT_EQ(host().editorLines()[2], "  (");
}

} // namespace
