// The debugger through the editor window: breakpoints with F5, running to one,
// values through the popup item, stepping over and into, resuming, a page
// load while paused, Abort and QuilloScriptEnd ending the run, the question
// when the text changes during a run, the precondition and runtime errors.
#include "tests/authoring/EditorFixture.h"

#include "demo-site/DemoSite.h"

#include "browser/WebEngineDriver.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QToolButton>

#include <functional>

using namespace quillo;
using namespace quillo::test;

namespace {

// Lines: 8 in AddTo, 18 and 19 call it, 20 ends the main block.
const char* const kScript = "program Dbg;\n"                          // 1
                            "var Total: Integer;\n"                   // 2
                            "    Greeting: string;\n"                 // 3
                            "procedure AddTo(Amount: Integer);\n"     // 4
                            "var Doubled: Integer;\n"                 // 5
                            "begin\n"                                 // 6
                            "  Doubled := Amount * 2;\n"              // 7
                            "  Total := Total + Doubled;\n"           // 8
                            "end;\n"                                  // 9
                            "\n"                                      // 10
                            "\n"                                      // 11
                            "\n"                                      // 12
                            "\n"                                      // 13
                            "\n"                                      // 14
                            "begin\n"                                 // 15
                            "  Total := 1;\n"                         // 16
                            "  Greeting := '';\n"                     // 17
                            "  AddTo(5);\n"                           // 18
                            "  AddTo(7);\n"                           // 19
                            "  Writeln('done ' + IntToStr(Total));\n" // 20
                            "end.";                                   // 21

// Runs each test on the script a.nbs in the editor; a guard timer aborts any run that has not
// ended within a minute, and TearDown then fails the test.
class DebuggerWindowTest : public EditorTest {
protected:
    // Rests the mouse on the character after `before` in a line and returns the
    // tooltip that appears.
    QString hoverTip(int line, const QString& before)
    {
        QToolTip::hideText();
        // positionFromLineIndex counts lines from zero, hence line - 1; the index after before is
        // the character under the mouse.
        const long pos = text()->positionFromLineIndex(line - 1, before.size());
        // The offsets of 2 and 4 pixels put the point inside the character cell rather than on its
        // corner.
        const QPoint at(int(text()->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos)) + 2,
                        int(text()->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos)) + 4);
        // Moves within the viewport start the editor's dwell timer.
        for (const QPoint& p : {at - QPoint(1, 0), at}) {
            QMouseEvent move(QEvent::MouseMove, p, text()->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(text()->viewport(), &move);
        }
        QElapsedTimer waited;
        waited.start();
        // Waits at most five seconds, then reads whatever text the tooltip holds.
        while (!QToolTip::isVisible() && waited.elapsed() < 5000)
            QTest::qWait(20);
        const QString tip = QToolTip::text();
        // Hidden again so that the next hover starts without a tooltip up.
        QToolTip::hideText();
        return tip;
    }

    void SetUp() override
    {
        EditorTest::SetUp();
        openOn("a.nbs");
        // A run that hangs is ended, so that the test fails instead of waiting forever.
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            hung = true;
            editor().debugger().Abort();
        });
        guard.start(60000);
    }
    void TearDown() override
    {
        // The step lambdas capture the test body's locals by reference, so the pause handler is
        // cut here and no later pause calls steps whose locals are already gone.
        QObject::disconnect(m_pauses);
        guard.stop();
        EXPECT_FALSE(hung);
        EditorTest::TearDown();
    }

    // Each step runs at the next pause of the debugger, in the pause's event loop.
    void atPauses(QList<std::function<void(int line)>> steps)
    {
        // Steps are taken in order, one per pause; a pause with no step left is only recorded in
        // pausedAt, and since nothing resumes it, the guard ends the run.
        m_steps = std::move(steps);
        QObject::disconnect(m_pauses);
        m_pauses =
            QObject::connect(&editor().debugger(), &authoring::DebugSession::stoppedAt, &editor(), [this](int line) {
                pausedAt << line;
                if (m_steps.isEmpty())
                    return;
                auto step = m_steps.takeFirst();
                // Deferred with a zero timer so the step runs from the pause's event loop after
                // stoppedAt has returned, not inside the signal.
                QTimer::singleShot(0, &editor(), [step, line] { step(line); });
            });
    }
    // The popup opened on the caret's word, as a right click does; its value item's caption.
    QString popupValue(const QString& word)
    {
        // The row is the first editor line that holds the whole word, and the caret goes just
        // inside the word: Doubled first appears in "var Doubled: Integer;", at row 4, column 4,
        // so the caret goes to 5.
        const int row = host().editorLines().indexOf(QRegularExpression(".*\\b" + word + "\\b.*"));
        const int column = int(host().editorLines()[row].indexOf(QRegularExpression("\\b" + word + "\\b")));
        text()->setCursorPosition(row, column + 1);
        authoring::ScriptDebugView& view = editor().debugView();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(40, 10),
                               text()->viewport()->mapToGlobal(QPoint(40, 10)));
        QApplication::sendEvent(text()->viewport(), &menu);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.pmnuEditor->isVisible(); }, 10000));
        // A hidden value item is reported as "(hidden)", which keeps it apart from the "(empty)"
        // the item shows for a variable without a value.
        const QString caption = view.mnuDebugVar->isVisible() ? view.mnuDebugVar->text() : QString("(hidden)");
        view.pmnuEditor->hide();
        // The closed popup leaves no window active here: the user is back in the editor.
        editor().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&editor()));
        text()->setFocus();
        return caption;
    }
    // In a debug run the Script menu and the Save button are off, while the Run item stays on.
    bool controlsInDebugRun()
    {
        return !editor().findChild<QMenu*>("mnuScript")->menuAction()->isEnabled() &&
               !editor().findChild<QToolButton*>("tbSave")->isEnabled() && item("mnuDRun")->isEnabled();
    }
    // Restored means that all five toolbar buttons, the Script menu and the Save and Run items are
    // enabled again.
    bool controlsRestored()
    {
        for (const char* name : {"tbOpen", "tbSave", "tbUndo", "tbRun", "tbAbort"})
            if (!editor().findChild<QToolButton*>(name)->isEnabled())
                return false;
        return editor().findChild<QMenu*>("mnuScript")->menuAction()->isEnabled() && item("mnuSave")->isEnabled() &&
               item("mnuDRun")->isEnabled();
    }

    QTimer guard;
    bool hung = false;
    QList<int> pausedAt;
    QList<std::function<void(int)>> m_steps;
    QMetaObject::Connection m_pauses;
};

TEST_F(DebuggerWindowTest, BreakpointValuesSteppingAndResuming)
{
    setScript(kScript);
    // F5 toggles a breakpoint on the caret's line; the same key clears it later.
    caretTo(8);
    key(Qt::Key_F5);
    EXPECT_TRUE(editor().debugger().HasBreakpoint(8));
    EXPECT_EQ(editor().debugger().ColourOf(8), authoring::DebugSession::LineColour::Breakpoint);
    QString local, parameter, global, empty, unknown, clipboard, hover;
    bool inRun = false;
    atPauses({
        [&](int line) {
            // At the breakpoint in AddTo(5): the routine's variable, its parameter, a global.
            EXPECT_EQ(line, 8);
            EXPECT_EQ(editor().debugger().DebugLine, 8);
            EXPECT_EQ(editor().debugger().ColourOf(8), authoring::DebugSession::LineColour::BreakpointAtExecution);
            EXPECT_EQ(text()->markersAtLine(7) & (1 << 1), 1 << 1); // the glyph
            inRun = controlsInDebugRun();
            local = popupValue("Doubled");
            parameter = popupValue("Amount");
            global = popupValue("Total");
            empty = popupValue("Greeting");
            unknown = popupValue("IntToStr");
            // The mouse rests on the D of Doubled, the character after the given prefix.
            hover = hoverTip(8, "  Total := Total + D");
            // Opened again on Doubled so that the copy item copies its value, 10.
            popupValue("Doubled");
            editor().debugView().mnuDebugCopyToClipboard->trigger();
            clipboard = QGuiApplication::clipboard()->text();
            key(Qt::Key_F8);
        },
        [&](int line) {
            // Stepping over leaves AddTo for the next call of the main block.
            EXPECT_EQ(line, 19);
            EXPECT_EQ(editor().debugger().ColourOf(19), authoring::DebugSession::LineColour::Execution);
            key(Qt::Key_F7);
        },
        [&](int line) {
            EXPECT_EQ(line, 7); // into AddTo(7)
            EXPECT_EQ(popupValue("Amount"), "7");
            key(Qt::Key_F8);
        },
        [&](int line) {
            EXPECT_EQ(line, 8);
            // Run resumes: clear the breakpoint first so that the run goes to its end.
            caretTo(8);
            key(Qt::Key_F5);
            key(Qt::Key_F6);
        },
    });
    key(Qt::Key_F6); // returns when the main block has ended
    // 8 at the breakpoint in AddTo(5), 19 after stepping over, 7 after stepping into AddTo(7), and
    // 8 after one more step over.
    EXPECT_EQ(pausedAt, QList<int>({8, 19, 7, 8}));
    EXPECT_TRUE(inRun);
    EXPECT_EQ(local, "10");
    EXPECT_EQ(parameter, "5");
    EXPECT_EQ(global, "1");
    EXPECT_EQ(empty, "(empty)");
    EXPECT_EQ(unknown, "(empty)");
    EXPECT_EQ(clipboard, "10");
    EXPECT_EQ(hover, "Doubled = 10");
    const QStringList out = host().outputLines();
    EXPECT_EQ(out.first(), "Compiled successfully");
    EXPECT_TRUE(out.contains("Start debug..."));
    // Total ends as 1 + 5 * 2 + 7 * 2 = 25.
    EXPECT_TRUE(out.contains("done 25")) << out.join('\n').toStdString();
    EXPECT_EQ(out.last(), "Successfully executed");
    // DebugLine returns to 0 and the execution glyph is gone once the main block has ended.
    EXPECT_EQ(editor().debugger().DebugLine, 0);
    EXPECT_EQ(text()->markersAtLine(7) & (1 << 1), 0);
    // After the main block the debug controls stay until Abort.
    EXPECT_TRUE(controlsInDebugRun());
    EXPECT_EQ(popupValue("Total"), "(hidden)"); // nothing runs: the breakpoint item instead
    EXPECT_EQ(editor().debugView().mnuBreakPoint->text(), "Set Breakpoint");
    // Ctrl+F6 is Abort, which ends the debug run and gives the controls back.
    key(Qt::Key_F6, Qt::ControlModifier);
    EXPECT_TRUE(controlsRestored());
}

TEST_F(DebuggerWindowTest, StepOverFirstStopsAtTheFirstLineAndAbortEndsTheRun)
{
    setScript(kScript);
    bool restored = false;
    atPauses({[&](int line) {
        EXPECT_EQ(line, 16);
        QTest::mouseClick(editor().findChild<QToolButton*>("tbAbort"), Qt::LeftButton);
        // Checked inside the pause, right after Abort and before the run's event loop has
        // returned.
        restored = controlsRestored();
    }});
    key(Qt::Key_F8);
    EXPECT_EQ(pausedAt, QList<int>({16})) << host().outputLines().join('\n').toStdString();
    EXPECT_TRUE(restored);
    EXPECT_FALSE(editor().debugger().debugRun());
    EXPECT_FALSE(host().outputLines().join('\n').contains("done"));
}

TEST_F(DebuggerWindowTest, EditingDuringARunAsksOnceAndYesAborts)
{
    setScript(kScript);
    // With No the run goes on and Ctrl+F6 ends it in the same pause; with Yes the answer itself
    // ends it. The second step runs only if the run pauses again.
    for (bool abort : {false, true}) {
        answers.clear();
        QStringList asked;
        bool running = true;
        atPauses({[&](int) {
                      answers.answer(abort);
                      // Typing into the text during the run is what raises the question, which
                      // gets the queued reply.
                      QTest::keyClicks(text(), "x");
                      asked = answers.texts();
                      running = editor().debugger().debugRun();
                      if (!abort)
                          key(Qt::Key_F6, Qt::ControlModifier);
                  },
                  [&](int) { key(Qt::Key_F6, Qt::ControlModifier); }});
        key(Qt::Key_F7);
        EXPECT_EQ(asked, QStringList({"Currently in Debug Mode. Do you want to abort Debugging?"}));
        EXPECT_EQ(running, !abort);
        EXPECT_TRUE(controlsRestored());
        // The typed x is replaced, so the next round starts from the same script.
        setScript(kScript);
    }
}

TEST_F(DebuggerWindowTest, PreconditionRuntimeErrorAndAScriptWithoutPageLoads)
{
    setScript("program p;\nprocedure OnDocumentComplete(URL : string);\nbegin\nend;\nbegin\nend.");
    // Run, step into and step over each refuse a script whose OnDocumentComplete lacks
    // QuilloScriptEnd: each shows the message and starts no run.
    for (int k : {Qt::Key_F6, Qt::Key_F7, Qt::Key_F8}) {
        answers.clear();
        key(k);
        EXPECT_EQ(answers.texts(), QStringList({"The QuilloScriptEnd function is required inside OnDocumentComplete "
                                                "to indicate point of script termination."}));
        EXPECT_FALSE(editor().debugger().debugRun());
    }
    setScript("program r;\nvar n: Integer;\nbegin\n  n := 0;\n  n := 10 div n;\nend.");
    key(Qt::Key_F6);
    const QString last = host().outputLines().last();
    EXPECT_TRUE(QRegularExpression("\\(5,\\d+\\) Runtime error: Division by zero$")
                    .match(last)
                    .hasMatch())
        << last.toStdString();
    // A runtime error leaves the debug controls up until Ctrl+F6.
    EXPECT_TRUE(controlsInDebugRun());
    key(Qt::Key_F6, Qt::ControlModifier);
}

// Run (F6) takes every script that Execute (F9) runs: Memo1 is the editor's
// text and Memo2 the output pane in both.
TEST_F(DebuggerWindowTest, RunTakesTheScriptsThatExecuteRunsWithMemo1AndMemo2)
{
    setScript("program m;\n"
              "begin\n"
              "  Memo2.Lines.Add('line 1 is ' + Memo1.Lines[0]);\n"
              "  Writeln(IntToStr(Memo1.Lines.Count) + ' lines');\n"
              "end.");
    // The script has five lines, and its first line is echoed through Memo1; only the last three
    // output lines are compared.
    const std::string ran = "line 1 is program m;\n5 lines\nSuccessfully executed";
    const auto lastLines = [this] {
        const QStringList output = host().outputLines();
        return output.mid(output.size() - 3).join('\n').toStdString();
    };
    key(Qt::Key_F6);
    EXPECT_EQ(lastLines(), ran);
    key(Qt::Key_F6, Qt::ControlModifier);
    ASSERT_FALSE(editor().debugger().debugRun());
    key(Qt::Key_F9);
    editor().setWindowState(Qt::WindowNoState);
    EXPECT_EQ(lastLines(), ran);
}

TEST_F(DebuggerWindowTest, PageLoadWhilePausedRunsOnDocumentCompleteInTheDebugger)
{
    demosite::DemoSite site;
    ASSERT_TRUE(site.start());
    const QString url = site.url("/pages/links.html").toString();
    setScript(QString("program w;\n"                                  // 1
                      "procedure OnDocumentComplete(URL : string);\n" // 2
                      "begin\n"                                       // 3
                      "  if IsPartOf('links', URL) then begin\n"      // 4
                      "    Writeln('loaded');\n"                      // 5
                      "    QuilloScriptEnd;\n"                        // 6
                      "  end;\n"                                      // 7
                      "end;\n"                                        // 8
                      "begin\n"                                       // 9
                      "  Navigate('%1');\n"                           // 10
                      "  Writeln('navigated');\n"                     // 11
                      "end.")
                  .arg(url));
    caretTo(11);
    key(Qt::Key_F5);
    caretTo(5);
    key(Qt::Key_F5);
    bool ended = false;
    atPauses({[&](int line) { EXPECT_EQ(line, 11); }, // the page loads meanwhile
              [&](int line) {
                  EXPECT_EQ(line, 5);
                  key(Qt::Key_F8);
              },
              [&](int line) {
                  EXPECT_EQ(line, 6);
                  key(Qt::Key_F8); // QuilloScriptEnd ends the debug run
              }});
    // The connection lives as long as context, so it is dropped when the test ends.
    QObject context;
    QObject::connect(&host().runner(), &script::ScriptRunner::scriptEnded, &context, [&] { ended = true; });
    key(Qt::Key_F6);
    EXPECT_TRUE(ended);
    EXPECT_EQ(pausedAt, QList<int>({11, 5, 6}));
    EXPECT_TRUE(host().outputLines().contains("loaded")) << host().outputLines().join('\n').toStdString();
    EXPECT_FALSE(host().outputLines().contains("navigated"));
    EXPECT_TRUE(controlsRestored());
    EXPECT_FALSE(editor().debugger().debugRun());
}

} // namespace
