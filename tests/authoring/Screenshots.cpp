// A program, not a test: shows the script editor on a real X display (Xvfb)
// and saves three pictures into the folder given: the coloured script, the
// completion list open, and a debug run paused after a breakpoint with the
// value of a variable shown.
//   xvfb-run -s "-screen 0 1024x768x24" authoring_screenshots /tmp/shots
#include "authoring/DebugSession.h"
#include "authoring/ScriptDebugView.h"
#include "authoring/ScriptEditor.h"

#include "authoring/Script.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <cstdio>

using namespace quillo;

namespace {

const char* const kScript = "program Shots;\n"
                            "{ Fills the login form and ends }\n"
                            "var Tries: Integer;\n"
                            "    Name: string;\n"
                            "\n"
                            "procedure Count(Step: Integer);\n"
                            "begin\n"
                            "  Tries := Tries + Step; // one more\n"
                            "end;\n"
                            "\n"
                            "procedure OnDocumentComplete(URL : string);\n"
                            "begin\n"
                            "  if IsPartOf('login', URL) then begin\n"
                            "    Fill('user', GetParam('User'));\n"
                            "    QuilloScriptEnd;\n"
                            "  end;\n"
                            "end;\n"
                            "\n"
                            "begin\n"
                            "  Tries := 0;\n"
                            "  Name := 'demo';\n"
                            "  Count(2);\n"
                            "  Count($10);\n"
                            "  Writeln('ratio ' + FloatToStr(1.5 * Tries));\n"
                            "end.";

void shoot(const QString& file)
{
    // Pending paints and a short wait let the window, list or tip finish drawing before the screen
    // is grabbed.
    QCoreApplication::processEvents();
    QTest::qWait(300);
    // grabWindow(0) grabs the whole screen, so the tooltip, a separate window, appears in the
    // picture.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    // Each picture reports its own result; the program still returns 0.
    std::printf("%s: %s\n", qPrintable(file), shot.save(file) ? "saved" : "NOT saved");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Without an argument the pictures go into the current directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    authoring::TScriptEditor& editor = authoring::ScriptEditor();
    authoring::TScriptForm& host = editor.host();
    host.setEditorLines(QString::fromLatin1(kScript).split('\n'));
    editor.show();
    editor.move(40, 40);
    editor.activateWindow();
    // A failed activation is only printed; the pictures are still taken.
    if (!QTest::qWaitForWindowActive(&editor))
        std::printf("the editor did not become active\n");
    host.SynEditor->setFocus();
    host.SynEditor->setCursorPosition(13, 4);
    shoot(folder + "/editor.png");

    host.SynEditor->setCursorPosition(19, 2);
    // The caret is at "Tries" on the line "  Tries := 0;", and "Cli" is typed in front of it as
    // the completion prefix.
    QTest::keyClicks(host.SynEditor, "Cli");
    QTest::keyClick(host.SynEditor, Qt::Key_Space, Qt::ControlModifier);
    shoot(folder + "/completion.png");
    QTest::keyClick(host.SynEditor, Qt::Key_Escape);
    // Typing changed the script, so its text is set again before debugging.
    host.setEditorLines(QString::fromLatin1(kScript).split('\n'));

    authoring::DebugSession& debug = editor.debugger();
    debug.ToggleBreakpoint(22);
    int pauses = 0;
    // Each pause is counted, and the keys are sent from a zero-delay timer so they run after this
    // signal handler has returned.
    QObject::connect(&debug, &authoring::DebugSession::stoppedAt, &editor, [&](int) {
        ++pauses;
        QTimer::singleShot(0, &editor, [&] {
            // The first pause steps into Count. The second, inside Count, takes the picture and
            // then aborts with Ctrl+F6.
            if (pauses == 1) { // at the breakpoint on line 22: one step into Count
                QTest::keyClick(host.SynEditor, Qt::Key_F7);
                return;
            }
            // The value under the mouse, as the debugger shows it when the pointer rests on "Step".
            const int at = int(host.SynEditor->positionFromLineIndex(7, 21));
            const int x = int(host.SynEditor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, at));
            const int y = int(host.SynEditor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, at));
            const QString tip = editor.debugView().ValueTipAt(at);
            if (!tip.isEmpty())
                QToolTip::showText(host.SynEditor->viewport()->mapToGlobal(QPoint(x, y + 12)), tip, host.SynEditor);
            else
                std::printf("no value shown at Step\n");
            shoot(folder + "/debug.png");
            QTest::keyClick(host.SynEditor, Qt::Key_F6, Qt::ControlModifier);
        });
    });
    // The breakpoint, step and abort all follow from the stoppedAt signals of the run this key
    // starts. No app.exec follows it.
    QTest::keyClick(host.SynEditor, Qt::Key_F6);
    return 0;
}
