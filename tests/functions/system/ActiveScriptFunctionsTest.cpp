// ExecuteInlineVBScript, ExecuteInlineJScript and ExecuteActiveScript with the
// suite's real wscript beside the test (its program folder): the scripts run
// and leave the files they write.
#include "platform/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ScriptHarness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quillo;
using quillo::script::test::BrowserKind;
using quillo::script::test::ScriptHarness;

namespace {

// Gives the empty string while the file cannot be opened, so waitForText keeps waiting until the
// host has created the file.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The script host runs on its own: waits until the file it writes holds the
// expected text, and gives what it holds then.
QString waitForText(const QString& path, const QString& expected)
{
    ScriptHarness::waitUntil([&] { return readAll(path) == expected; });
    return readAll(path);
}

// Builds a Pascal string literal by doubling each single quote and adding outer quotes, so O'k
// becomes 'O''k'.
QString lit(const QString& s)
{
    return QLatin1Char('\'') + QString(s).replace('\'', "''") + QLatin1Char('\'');
}

TEST(ActiveScriptFunctions, RunTheirScriptsThroughWscript)
{
    // Every script in this test is handed to this host, so without an executable wscript nothing
    // could run.
    ASSERT_TRUE(QFileInfo(ProgramDir() + "wscript").isExecutable());
    QTemporaryDir tmp;
    // Temporary scripts of its own: other tests write TmpActiveScript.* at the same time.
    qputenv("XDG_RUNTIME_DIR", tmp.path().toUtf8());
    ScriptHarness h {BrowserKind::None};
    // ScriptedPrompts, installed by PromptsScope, captures every prompt. The test expects none at
    // the end, so any error message shown by a function fails it.
    ScriptedPrompts prompts;
    PromptsScope scope {prompts};
    const QString vbOut = tmp.filePath("vb.txt"), jsOut = tmp.filePath("js.txt"), fileOut = tmp.filePath("file.txt");
    const QString file = tmp.filePath("run.vbs");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file script writes UCase("from file"), a space and 6 * 7, which is why fileOut is
    // expected to hold "FROM FILE 42".
    f.write(("Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"
             "Set t = fso.CreateTextFile(\"" +
             fileOut +
             "\")\n"
             "t.Write UCase(\"from file\") & \" \" & (6 * 7)\nt.Close\n")
                .toUtf8());
    f.close();

    // InlineClear empties the buffer first, then each InlineAdd appends one line to it.
    // ExecuteInlineVBScript passes the collected lines to the host and returns true once the host
    // is started, not when it finishes.
    ASSERT_TRUE(h.run({
        "begin",
        "  InlineClear;",
        "  InlineAdd('Set fso = CreateObject(\"Scripting.FileSystemObject\")');",
        "  InlineAdd('Set t = fso.CreateTextFile(\"" + vbOut + "\")');",
        "  InlineAdd('For i = 1 To 3 : t.Write i & \";\" : Next');",
        "  InlineAdd('t.Close');",
        "  if ExecuteInlineVBScript then Writeln('vb started');",
        "end.",
    })) << h.error().toStdString();
    // The host runs apart from the script, so the file is polled rather than read once. The loop
    // writes "1;", "2;" and "3;".
    EXPECT_EQ(waitForText(vbOut, "1;2;3;"), "1;2;3;");

    // InlineClear again, so that the JScript file does not start with the VB lines left in the
    // buffer from the first run.
    ASSERT_TRUE(h.run({
        "begin",
        "  InlineClear;",
        "  InlineAdd('var fso = new ActiveXObject(\"Scripting.FileSystemObject\");');",
        "  InlineAdd('var t = fso.CreateTextFile(\"" + jsOut + "\");');",
        "  InlineAdd('t.Write([1, 2, 3].map(function (n) { return n * 2; }).join(\",\"));');",
        "  InlineAdd('t.Close();');",
        "  if ExecuteInlineJScript then Writeln('js started');",
        "  if ExecuteActiveScript(" + lit(file) + ") then Writeln('file started');",
        "end.",
    })) << h.error().toStdString();
    // [1, 2, 3] doubled and joined with commas gives "2,4,6".
    EXPECT_EQ(waitForText(jsOut, "2,4,6"), "2,4,6");
    EXPECT_EQ(waitForText(fileOut, "FROM FILE 42"), "FROM FILE 42");
    // Before each script's own Writeln come the trace lines that the functions write themselves,
    // such as "InlineAdd: added ..." and "...: Executed successfully".
    EXPECT_EQ(
        h.written(),
        (QStringList {"InlineClear: cleared", "InlineAdd: added Set fso = CreateObject(\"Scripting.FileSystemObject\")",
                      "InlineAdd: added Set t = fso.CreateTextFile(\"" + vbOut + "\")",
                      "InlineAdd: added For i = 1 To 3 : t.Write i & \";\" : Next", "InlineAdd: added t.Close",
                      "ExecuteInlineVBScript: Executed successfully", "vb started", "InlineClear: cleared",
                      "InlineAdd: added var fso = new ActiveXObject(\"Scripting.FileSystemObject\");",
                      "InlineAdd: added var t = fso.CreateTextFile(\"" + jsOut + "\");",
                      "InlineAdd: added t.Write([1, 2, 3].map(function (n) { return n * 2; }).join(\",\"));",
                      "InlineAdd: added t.Close();", "ExecuteInlineJScript: Executed successfully", "js started",
                      "ExecuteActiveScript: Executed successfully", "file started"}));
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('\n').toStdString();
    // The runner records the temporary script files it wrote in TempFiles, and they remain after
    // the run, so they are removed here.
    for (const QString& temp : h.runner().state().TempFiles)
        QFile::remove(temp);
}

} // namespace
