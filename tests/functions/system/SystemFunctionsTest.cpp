// The system, file and string functions run by real scripts.
#include "core/CommandLine.h"
#include "platform/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "core/Session.h"
#include "functions/KeyboardFunctions.h"
#include "functions/SystemFunctions.h"
#include "tests/support/ScriptHarness.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

using namespace quillo;
using namespace quillo::script;
using quillo::script::test::BrowserKind;
using quillo::script::test::ScriptHarness;

namespace {

// Gives "<missing>" when the file cannot be opened, so a missing file never matches expected text,
// even empty text.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// A Pascal string literal.
QString lit(const QString& s)
{
    // Doubling the single quotes keeps a path that contains an apostrophe valid in the script, so
    // a'b becomes 'a''b'.
    return QLatin1Char('\'') + QString(s).replace('\'', "''") + QLatin1Char('\'');
}

// Prompts that also note where each folder dialog starts.
class FolderPrompts : public ScriptedPrompts {
public:
    // Records the start folder before delegating, so the queued answers still decide what the
    // dialog returns.
    QString chooseDirectory(const QString& caption, const QString& start) override
    {
        starts << start;
        return ScriptedPrompts::chooseDirectory(caption, start);
    }
    QStringList starts;
};

class SystemFunctionsTest : public ::testing::Test {
protected:
    // Every path() below points into tmp, so the test stops if the folder could not be made.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString path(const QString& name) const { return tmp.path() + QLatin1Char('/') + name; }

    QTemporaryDir tmp;
    ScriptHarness h {BrowserKind::None};
    FolderPrompts prompts;
    // Declared after prompts, so the scope ends before the prompts it installed are destroyed.
    PromptsScope scope {prompts};
};

// ---- Waiting ----

TEST_F(SystemFunctionsTest, SleepBelowOneTickReturnsWithoutDispatching)
{
    // The zero-delay timer queues a trace that runs only when events are processed. Since only
    // "after" is written, none of Sleep(50), Sleep(0) or Sleep(-100), all under one 55 ms tick,
    // processed events.
    QTimer::singleShot(0, [&] { h.runner().trace("event"); });
    ASSERT_TRUE(h.run({"begin", "  Sleep(50); Sleep(0); Sleep(-100);", "  Writeln('after');", "end."}));
    EXPECT_EQ(h.written(), QStringList {"after"});
    // Processing events now delivers the trace that was still queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(h.written(), (QStringList {"after", "event"}));
}

TEST_F(SystemFunctionsTest, PageLoadsReachOnDocumentCompleteDuringSleep)
{
    // A page load delivered while the main block waits calls into the same program.
    QTimer::singleShot(10, [&] {
        // This fires while the main block is inside Sleep(100), so Sleep processes events and the
        // handler runs in the same program, changing its global.
        h.runner().engine().ExecuteFunction({pascal::ScriptValue::string("http://127.0.0.1/a.html")}, "OnDocumentComplete");
    });
    ASSERT_TRUE(h.run({
        "var Loads: integer;",
        "procedure OnDocumentComplete(URL : string);",
        "begin",
        "  Loads := Loads + 1;",
        "  Writeln('loaded ' + URL);",
        "end;",
        "begin",
        "  Writeln('before');",
        "  Sleep(100);",
        "  Writeln('after ' + IntToStr(Loads));",
        "end.",
    })) << h.error().toStdString();
    // The global Loads was raised once before "after", which shows the handler ran during the
    // sleep rather than after it.
    EXPECT_EQ(h.written(), (QStringList {"before", "loaded http://127.0.0.1/a.html", "after 1"}));
}

TEST_F(SystemFunctionsTest, StoppingTheScriptEndsItsSleep)
{
    // Stop marks the engine as stopped, and EndScriptWaits wakes the Sleep so the stop is noticed
    // at once instead of after 600000 ms.
    QTimer::singleShot(20, [&] {
        h.runner().engine().Stop();
        EndScriptWaits();
    });
    // The run fails with "Script stopped", and the line after Sleep is never reached.
    EXPECT_FALSE(h.run({"begin", "  Writeln('waiting');", "  Sleep(600000);", "  Writeln('after');", "end."}));
    EXPECT_EQ(h.error(), "Script stopped");
    EXPECT_EQ(h.written(), QStringList {"waiting"});
}

TEST_F(SystemFunctionsTest, QuittingTheApplicationEndsSleep)
{
    bool ran = false;
    // The run starts inside the event loop, so the exit fired 20 ms later reaches the sleeping
    // script. The Sleep ends early, the script goes on to write "after", and exec returns 3.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(20, [] { QCoreApplication::exit(3); });
        ran = h.run({"begin", "  Sleep(600000);", "  Writeln('after');", "end."});
    });
    EXPECT_EQ(QCoreApplication::exec(), 3);
    EXPECT_TRUE(ran);
    EXPECT_EQ(h.written(), QStringList {"after"});
}

// ---- Files ----

TEST_F(SystemFunctionsTest, WriteToLogWithAndWithoutFormat)
{
    const QString log = path("run.log");
    // The third call writes into a folder that does not exist. It shows an error prompt but does
    // not end the run.
    ASSERT_TRUE(h.run({
        "begin",
        "  WriteToLog(" + lit(log) + ", 'yyyy-mm-dd', 'started');",
        "  WriteToLog(" + lit(log) + ", '   ', 'plain text');",
        "  WriteToLog(" + lit(path("no/such/folder/x.log")) + ", '', 'lost');",
        "end.",
    })) << h.error().toStdString();
    // Each line ends with a newline, so splitting gives the two written lines and an empty last
    // piece.
    const QStringList lines = readAll(log).split('\n');
    ASSERT_EQ(lines.size(), 3) << readAll(log).toStdString();
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d started$").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "plain text");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(prompts.texts(), QStringList {"Error in writing to file " + path("no/such/folder/x.log")});
}

TEST_F(SystemFunctionsTest, SaveAppendAndDelete)
{
    const QString f = path("t.txt");
    ASSERT_TRUE(h.run({
        "begin",
        "  if TextSaveToFile(" + lit(f) + ", 'first') then Writeln('saved');",
        "  if TextAppendToFile(" + lit(f) + ", 'second') then Writeln('appended');",
        "  if not TextSaveToFile(" + lit(path("none/x.txt")) + ", 'x') then Writeln('save failed');",
        "  if not TextAppendToFile(" + lit(path("none/x.txt")) + ", 'x') then Writeln('append failed');",
        "  if FileExists(" + lit(f) + ") then Writeln('exists');",
        "end.",
    })) << h.error().toStdString();
    EXPECT_EQ(h.written(), (QStringList {"saved", "appended", "save failed", "append failed", "exists"}));
    EXPECT_EQ(readAll(f), "first\nsecond\n");

    // Deleting the file twice shows that a missing file is no error: the run still succeeds.
    ASSERT_TRUE(h.run({"begin", "  DeleteFile(" + lit(f) + ");", "  DeleteFile(" + lit(f) + ");", "end."}));
    EXPECT_FALSE(QFile::exists(f));
}

TEST_F(SystemFunctionsTest, SharedTextFileAndItsErrors)
{
    const QString f = path("shared.txt");
    // Rewrite opens the file for writing and CloseFile ends it. Reset then reads the lines back,
    // with Readfl filling the var s.
    ASSERT_TRUE(h.run({
        "var s: string;",
        "begin",
        "  Rewrite(" + lit(f) + ");",
        "  Writefl('one'); Writefl('two');",
        "  CloseFile;",
        "  Reset(" + lit(f) + ");",
        "  while not EndOfFile do begin Readfl(s); Writeln('[' + s + ']'); end;",
        "  CloseFile;",
        "end.",
    })) << h.error().toStdString();
    EXPECT_EQ(h.written(), (QStringList {"[one]", "[two]"}));

    // An input or output error is a runtime error of the script.
    h.clearWritten();
    // Resetting a missing file stops the run with an error naming the file, before the Writeln is
    // reached.
    EXPECT_FALSE(h.run({"begin", "  Reset(" + lit(path("missing.txt")) + ");", "  Writeln('not here');", "end."}));
    EXPECT_TRUE(h.error().contains("missing.txt")) << h.error().toStdString();
    EXPECT_FALSE(h.run({"begin", "  Writefl('x');", "end."}));
    EXPECT_EQ(h.error(), "File not open");
    EXPECT_TRUE(h.written().isEmpty());
}

TEST_F(SystemFunctionsTest, WrappersReachTheirRoutines)
{
    // SetCurrentDir in the script changes the folder of the whole process, so the saved folder is
    // restored before any assertion can stop the test.
    const QString cwd = QDir::currentPath();
    const bool ran = h.run({
        "var d: string;",
        "begin",
        "  Writeln(IntToStr(PosEx('b', 'abcb', 3)) + ' ' + MidStr('abcdef', 2, 3) + ' ' + RightStr('abcdef', 2));",
        "  Writeln('[' + TrimRight('  x  ') + '][' + TrimLeft('  x  ') + ']');",
        "  Writeln(ExtractFileName('C:\\dir\\file.txt') + ' ' + ExtractFilePath('/a/b/c.txt') + ' ' + "
        "ExtractFileDir('/a/b/c.txt'));",
        "  d := " + lit(path("x/y/z")) + ";",
        "  if ForceDirectories(d) and DirectoryExists(d) and not CreateDir(d) then Writeln('made');",
        "  if RemoveDir(d) and not DirectoryExists(d) then Writeln('removed');",
        "  if SetCurrentDir(" + lit(tmp.path()) + ") then Writeln(GetCurrentDir);",
        "end.",
    });
    QDir::setCurrent(cwd);
    ASSERT_TRUE(ran) << h.error().toStdString();
    // CreateDir fails on a folder that already exists, which is why "made" needs it to return
    // false. 'C:\\dir\\file.txt' reaches the script with single backslashes, and ExtractFileName
    // splits on them.
    EXPECT_EQ(h.written(), (QStringList {"4 bcd ef", "[  x][x  ]", "file.txt /a/b/ /a/b", "made", "removed",
                                        QDir(tmp.path()).canonicalPath()}));
}

// ---- Dialogs, output and the clipboard ----

TEST_F(SystemFunctionsTest, DialogsAndOutput)
{
    // The answers are used in order: the first Readln gets "typed text", and the null QVariant
    // cancels the second, which then gives the empty string.
    prompts.answer(QStringLiteral("typed text"));
    prompts.answer(QVariant()); // cancel
    ASSERT_TRUE(h.run({
        "begin",
        "  ShowMessage('Hello there');",
        "  Writeln('<' + Readln('Your name?') + '>');",
        "  Writeln('<' + Readln('Again?') + '>');",
        "end.",
    }));
    EXPECT_EQ(h.written(), (QStringList {"<typed text>", "<>"}));
    // There are three prompts: the message and the two questions. Readln shows its question as the
    // caption and leaves the text empty.
    ASSERT_EQ(prompts.records().size(), 3);
    EXPECT_EQ(prompts.records()[0].text, "Hello there");
    EXPECT_EQ(prompts.records()[0].kind, PromptRecord::Message);
    EXPECT_EQ(prompts.records()[1].caption, "Your name?");
    EXPECT_EQ(prompts.records()[1].text, "");
}

TEST_F(SystemFunctionsTest, CopyTextToClipBoard)
{
    // Setting the clipboard first shows that the script replaced its content.
    QGuiApplication::clipboard()->setText("old");
    ASSERT_TRUE(h.run({"begin", "  CopyTextToClipBoard('copied text');", "end."}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied text");
}

TEST_F(SystemFunctionsTest, SelectDirectory)
{
    const QString existing = path("pick");
    QDir().mkpath(existing);
    // Answers are queued in the order the two dialogs open.
    prompts.answer(QVariant());                    // cancelled
    prompts.answer(QStringLiteral("/chosen/dir")); // chosen
    ASSERT_TRUE(h.run({
        "var d: string;",
        "begin",
        "  d := " + lit(path("does-not-exist")) + ";",
        "  if not SelectDirectory('Pick one', '/root/of/it', d) then Writeln('cancelled [' + d + ']');",
        "  d := " + lit(existing) + ";",
        "  if SelectDirectory('Pick again', '', d) then Writeln('chosen ' + d);",
        "end.",
    })) << h.error().toStdString();
    // A cancelled dialog sets the var to empty.
    EXPECT_EQ(h.written(), (QStringList {"cancelled []", "chosen /chosen/dir"}));
    // A missing folder is not preselected: the dialog opens at the root.
    EXPECT_EQ(prompts.starts, (QStringList {"/root/of/it", existing}));
    EXPECT_EQ(prompts.texts(), (QStringList {"Pick one", "Pick again"}));
}

// ---- Parameters ----

TEST_F(SystemFunctionsTest, GetArrayParamIndexes)
{
    // Indexes 1 to 10 hold parameters; 0, 11 and -1 are out of range and unset 2 is empty. All
    // four give the empty string. The array is cleared before and after so that other tests do not
    // see these values.
    CmdParams.fill(QString());
    CmdParams[1] = "one";
    CmdParams[10] = "ten";
    ASSERT_TRUE(h.run({
        "begin",
        "  Writeln(GetArrayParam(1) + '|' + GetArrayParam(10) + '|' + GetArrayParam(0) + '|' + GetArrayParam(11) + '|' "
        "+ GetArrayParam(-1) + '|' + GetArrayParam(2));",
        "end.",
    }));
    EXPECT_EQ(h.written(), QStringList {"one|ten||||"});
    CmdParams.fill(QString());
}

// ---- The inline buffer, starting programs and script-host files ----

TEST_F(SystemFunctionsTest, InlineBuffer)
{
    // InlineGetStr ends every line with CR LF, so the lines "WScript.Echo 1" and "" give
    // "WScript.Echo 1\r\n\r\n". Each buffer function also writes its own trace line.
    ASSERT_TRUE(h.run({
        "begin",
        "  InlineAdd('left over');",
        "  InlineClear;",
        "  Writeln('[' + InlineGetStr + ']');",
        "  InlineAdd('WScript.Echo 1');",
        "  InlineAdd('');",
        "  if InlineGetStr = 'WScript.Echo 1'#13#10#13#10 then Writeln('two lines');",
        "end.",
    }));
    EXPECT_EQ(h.written(), (QStringList {"InlineAdd: added left over", "InlineClear: cleared", "InlineGetStr: ", "[]",
                                        "InlineAdd: added WScript.Echo 1", "InlineAdd: added ",
                                        "InlineGetStr: WScript.Echo 1\r\n\r\n", "two lines"}));
    // The buffer keeps the lines without separators, and InlineClear dropped 'left over'.
    EXPECT_EQ(h.runner().state().InlineScriptLines, (QStringList {"WScript.Echo 1", ""}));
}

TEST_F(SystemFunctionsTest, WinExec)
{
    // Only the first word is the program. A bare name that is not found gives "file not found", a
    // name with a slash gives "path not found", and "true" starts, with its arguments shown in the
    // trace.
    ASSERT_TRUE(h.run({
        "begin",
        "  if not WinExec('no-such-program-quillo --flag') then Writeln('not started');",
        "  if not WinExec('/no/such/folder/prog') then Writeln('no path');",
        "  if WinExec('true --ignored') then Writeln('started');",
        "end.",
    }));
    EXPECT_EQ(h.written(), (QStringList {"not started", "no path", "WinExec: true --ignored", "started"}));
    EXPECT_EQ(prompts.texts(), (QStringList {"The specified file was not found. no-such-program-quillo --flag",
                                             "The specified path was not found. /no/such/folder/prog"}));
}

TEST_F(SystemFunctionsTest, ActiveScriptsStartTheSuitesScriptHost)
{
    const QString missing = path("missing.vbs");
    const QString present = path("hello.js");
    QFile f(present);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString wscript = ProgramDir() + "wscript";
    // This first part needs the program folder to have no script host.
    ASSERT_FALSE(QFile::exists(wscript));

    // ExecuteActiveScript checks the file first, so a missing file gives "File not found" and the
    // host is never tried. The inline calls write their temporary file before starting the host.
    // With no InlineClear between them, the JScript file also holds the VB line.
    ASSERT_TRUE(h.run({
        "begin",
        "  if not ExecuteActiveScript(" + lit(missing) + ") then Writeln('missing');",
        "  if not ExecuteActiveScript(" + lit(present) + ") then Writeln('no host');",
        "  InlineClear;",
        "  InlineAdd('WScript.Echo \"vb\"');",
        "  if not ExecuteInlineVBScript then Writeln('no vb host');",
        "  InlineAdd('WScript.Echo(\"js\");');",
        "  if not ExecuteInlineJScript then Writeln('no js host');",
        "end.",
    })) << h.error().toStdString();

    // The temporary scripts get fixed names in TemporaryScriptDir, so their paths can be worked
    // out here.
    const QString dir = TemporaryScriptDir();
    const QString vbs = dir + "TmpActiveScript.vbs";
    const QString js = dir + "TmpActiveScript.js";
    EXPECT_EQ(h.written(),
              (QStringList {"missing", "no host", "InlineClear: cleared", "InlineAdd: added WScript.Echo \"vb\"",
                            "no vb host", "InlineAdd: added WScript.Echo(\"js\");", "no js host"}));
    const QString notFound = QStringLiteral("The specified file was not found. ");
    EXPECT_EQ(prompts.texts(), (QStringList {
                                   "File not found: " + missing,
                                   notFound + wscript + " \"" + present + "\"",
                                   notFound + wscript + " \"" + vbs + "\"",
                                   notFound + wscript + " \"" + js + "\"",
                               }));
    // Each prompt is shown as an error.
    for (const PromptRecord& r : prompts.records())
        EXPECT_EQ(r.messageKind, MessageKind::Error) << r.text.toStdString();
    EXPECT_EQ(readAll(vbs), "WScript.Echo \"vb\"\n");
    EXPECT_EQ(readAll(js), "WScript.Echo \"vb\"\nWScript.Echo(\"js\");\n");
    // Both temporary files are recorded for cleanup even though the host never started.
    EXPECT_EQ(h.runner().state().TempFiles, (QStringList {vbs, js}));
    QFile::remove(vbs);
    QFile::remove(js);

    // With a script host in the program folder the file is handed to it.
    const QString received = path("received.txt");
    QFile fake(wscript);
    // The custom deleter removes the fake host when the test ends, even if an ASSERT returns
    // early.
    const std::unique_ptr<QFile, bool (*)(QFile*)> removeLater(&fake, [](QFile* f) { return f->remove(); });
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The fake host writes its first argument, the script's path, into received.txt.
    fake.write(("#!/bin/sh\nprintf '%s' \"$1\" > '" + received + "'\n").toUtf8());
    fake.close();
    // Without the owner's execute bit the host could not be started.
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    h.clearWritten();
    prompts.clear();
    ASSERT_TRUE(h.run({"begin", "  if ExecuteActiveScript(" + lit(present) + ") then Writeln('started');", "end."}))
        << h.error().toStdString();
    EXPECT_EQ(h.written(), (QStringList {"ExecuteActiveScript: Executed successfully", "started"}));
    EXPECT_TRUE(prompts.texts().isEmpty());
    // The run does not wait for the host: its file shows that it ran.
    ScriptHarness::waitUntil([&] { return readAll(received) == present; });
    EXPECT_EQ(readAll(received), present);
}

TEST_F(SystemFunctionsTest, TemporaryScriptsGoToTheUsersOwnFolder)
{
    // Never the program folder, even where it is writable: users of one
    // installation would read each other's parameter values there.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Pointing XDG_RUNTIME_DIR at tmp places the script folder inside it. The old value is
    // restored right after the call, and the variable is unset if it had none.
    qputenv("XDG_RUNTIME_DIR", tmp.path().toUtf8());
    const QString dir = TemporaryScriptDir();
    runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(dir, tmp.path() + "/quillo-scripts/");
    EXPECT_TRUE(QFileInfo(dir).isDir());
    // The folder may be neither read nor written by the group or by others.
    EXPECT_EQ(QFileInfo(dir).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());
}

} // namespace

namespace {

TEST_F(SystemFunctionsTest, KeyboardWithoutDisplaySaysWhy)
{
    // Both the old value and whether DISPLAY was set at all are saved, so it can be put back
    // exactly, or unset.
    const bool hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":4711");
    const bool ran = h.run({
        "begin",
        "  if not SendString('abc') then Writeln('not typed');",
        "  if not SendKeyPress('ENTER') then Writeln('not pressed');",
        "  if not GetActiveWindow('Some Window') then Writeln('not found');",
        "  if not SendStringToWindow('Some Window', 'abc', 0) then Writeln('not posted');",
        "  if not SendKeyPressToWindow('Some Window', 'ENTER', 0) then Writeln('not posted');",
        "end.",
    });
    // DISPLAY is restored before any assertion can end the test.
    if (hadDisplay)
        qputenv("DISPLAY", saved);
    else
        qunsetenv("DISPLAY");
    ASSERT_TRUE(ran) << h.error().toStdString();
    // Each keyboard function writes its name with "Error: no X display" and returns false.
    EXPECT_EQ(
        h.written(),
        (QStringList {"SendString Error: no X display", "not typed", "SendKeyPress Error: no X display", "not pressed",
                      "GetActiveWindow Error: no X display", "not found", "SendStringToWindow Error: no X display",
                      "not posted", "SendKeyPressToWindow Error: no X display", "not posted"}));
    // After events are processed, no key request may still be waiting to run later.
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.deferredKeyRequests() == 0);
}

TEST(DeferredKeys, FirstCharacters)
{
    struct Case {
        std::string text;
        int count;
        std::string first;
    };
    // count is in characters, not bytes. A text shorter than count comes back whole.
    const Case cases[] = {
        {std::string(150, 'a'), 100, std::string(100, 'a')},
        {"short", 100, "short"},
        {"", 100, ""},
        {"\xc3\xa4\xc3\xb6\xc3\xbc", 2, "\xc3\xa4\xc3\xb6"}, // two-byte characters kept whole
        {"a\xe2\x82\xac"
         "b",
         2, "a\xe2\x82\xac"}, // a three-byte character
        {"\xff\xfe"
         "abc",
         3,
         "\xff\xfe"
         "a"},                   // bytes that are not UTF-8 count one each
        {"\xe2\x82", 1, "\xe2"}, // a cut-off sequence
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstCharacters(c.text, c.count), c.first) << c.text;
}

} // namespace
