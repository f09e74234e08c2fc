// wscript as a user runs it: output, files its scripts write, exit status.

#include "tests/support/AddressLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

// status stays -1 when the process did not end with a normal exit.
struct Outcome {
    int status = -1;
    QString out, err;
};

// display: a DISPLAY for interactive use (the offscreen platform draws the dialogs).
Outcome wscript(const QStringList& args, const QString& dir, const QString& program = QStringLiteral(WSCRIPT_PATH),
                bool display = false)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No DISPLAY by default, so a run has no display unless display is set.
    env.remove(QStringLiteral("DISPLAY"));
    if (display) {
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":quillo-test"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // The HostObjects test reads this value back through ExpandEnvironmentStrings and
    // Environment("PROCESS").
    env.insert(QStringLiteral("QUILLO_WS_TEST"), QStringLiteral("from-env"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Runs get 60 s. The returned status is -1 if the process did not exit normally.
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Returns an empty string if the file cannot be opened. In the program table this means the run is
// expected to print nothing.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A failed open returns from this helper only, not from the calling test.
void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// Each .vbs program runs in its own directory. Its .out file holds stdout followed by stderr, and
// the expected status is 1 exactly when that text contains a "Microsoft VBScript" error.
TEST(WScript, RunsTheProgramTableWithItsDocumentedOutput)
{
    const QDir dir(QStringLiteral(VBSCRIPT_PROGRAMS));
    const QStringList programs = dir.entryList({QStringLiteral("*.vbs")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(programs.isEmpty());
    for (const QString& name : programs) {
        const Outcome r = wscript({name}, dir.path());
        const QString expected = readText(dir.filePath(QString(name).replace(QLatin1String(".vbs"), ".out")));
        EXPECT_EQ((r.out + r.err).toStdString(), expected.toStdString()) << name.toStdString();
        const bool failed = expected.contains(QLatin1String("Microsoft VBScript"));
        EXPECT_EQ(r.status, failed ? 1 : 0) << name.toStdString();
    }
}

// One case: its source file, its name, its script text and its expected output.
struct ConformanceCase {
    QString file, name, script, expected;
};

// The cases of a conformance file: "=== name", the script, "---", the output.
QList<ConformanceCase> conformanceCases(const QString& dirPath)
{
    QList<ConformanceCase> cases;
    const QDir dir(dirPath);
    for (const QString& file : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        // c points to the current case. Lines before a file's first "===" are dropped because c is
        // still null.
        ConformanceCase* c = nullptr;
        bool inOutput = false;
        for (const QString& line : readText(dir.filePath(file)).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("=== "))) {
                cases.append({file, line.mid(4), {}, {}});
                // c is set again after each append, and only the last element is ever written
                // through it.
                c = &cases.last();
                inOutput = false;
            } else if (c && !inOutput && line == QLatin1String("---"))
                inOutput = true;
            else if (c)
                (inOutput ? c->expected : c->script) += line + QLatin1Char('\n');
        }
    }
    // Trailing blank lines are cut down to one newline, so "y\n\n" becomes "y\n". A lone "\n"
    // becomes "", meaning no output.
    for (ConformanceCase& c : cases)
        while (c.expected.endsWith(QLatin1String("\n\n")) || c.expected == QLatin1String("\n"))
            c.expected.chop(1);
    return cases;
}

// Small programs with the output the language's documentation gives them.
TEST(WScript, RunsTheConformanceTable)
{
    QTemporaryDir tmp;
    QList<ConformanceCase> cases = conformanceCases(QStringLiteral(VBSCRIPT_CONFORMANCE));
    cases.append(conformanceCases(QStringLiteral(HOST_CONFORMANCE)));
    ASSERT_GT(cases.size(), 20);
    QSet<QString> names;
    for (const ConformanceCase& c : cases) {
        const std::string where = (c.file + QLatin1String(": ") + c.name).toStdString();
        // Case names must be unique across both directories, so a failure message names one case.
        EXPECT_FALSE(names.contains(c.name)) << where;
        names.insert(c.name);
        // Every case overwrites the same case.vbs, so error positions always start with
        // "case.vbs(".
        writeText(tmp.filePath(QStringLiteral("case.vbs")), c.script);
        const Outcome r = wscript({QStringLiteral("case.vbs")}, tmp.path());
        EXPECT_EQ((r.out + r.err).toStdString(), c.expected.toStdString()) << where;
        // Status 1 is expected exactly when the expected output holds a "case.vbs(line, col)"
        // error position.
        EXPECT_EQ(r.status, c.expected.contains(QLatin1String("case.vbs(")) ? 1 : 0) << where;
    }
}

TEST(WScript, HostObjectsWorkFromBothLanguages)
{
    QTemporaryDir tmp;
    // The folder count runs before u.txt exists, so n is 2 (host.vbs and note.txt; sub is a
    // folder). Read(2) returns two characters, "é€", not two bytes. Run("exit 7", 0, True) waits
    // and returns 7.
    const QString vbs = QStringLiteral(R"(Set fso = CreateObject("Scripting.FileSystemObject")
Set sh = WScript.CreateObject("WScript.Shell")
Set f = fso.CreateTextFile(WScript.Arguments(0) & "\note.txt")
f.WriteLine "vb " & WScript.Arguments.Count & " " & sh.ExpandEnvironmentStrings("%QUILLO_WS_TEST%")
f.WriteLine Replace(sh.Exec("echo piped").StdOut.ReadAll, vbLf, "") & " " & sh.Environment("PROCESS")("QUILLO_WS_TEST")
f.Close
fso.CreateFolder WScript.Arguments(0) & "/sub"
n = 0
For Each x In fso.GetFolder(WScript.Arguments(0)).Files
  n = n + 1
Next
Set u = fso.CreateTextFile(WScript.Arguments(0) & "/u.txt")
u.Write "é€x"
u.Close
WScript.Echo fso.OpenTextFile(WScript.Arguments(0) & "/u.txt").Read(2)
WScript.Echo WScript.ScriptName, n, fso.FolderExists(WScript.Arguments(0) & "/sub"), sh.Run("exit 7", 0, True)
App.ShowMessage
WScript.Quit 3
)");
    writeText(tmp.filePath(QStringLiteral("host.vbs")), vbs);
    // Two arguments, so Arguments.Count is 2. WScript.Quit 3 sets the exit status.
    Outcome r = wscript({QStringLiteral("host.vbs"), tmp.path(), QStringLiteral("second")}, tmp.path());
    EXPECT_EQ(r.status, 3) << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromUtf8("é€\nhost.vbs 2 True 7\nMessage: \n"));
    EXPECT_EQ(readText(tmp.filePath(QStringLiteral("note.txt"))), QStringLiteral("vb 2 from-env\npiped from-env\n"));

    // Opens note.txt in mode 8 to append after the VBScript lines. "sub" is the only subfolder,
    // and Quit(5) ends the run before "not reached".
    const QString js = QStringLiteral(R"(var fso = new ActiveXObject("Scripting.FileSystemObject");
var t = fso.OpenTextFile(WScript.Arguments(0) + "/note.txt", 8);
t.WriteLine("js " + WScript.Arguments.length);
t.Close();
var names = [];
for (var e = new Enumerator(fso.GetFolder(WScript.Arguments(0)).SubFolders); !e.atEnd(); e.moveNext())
    names.push(e.item().Name);
WScript.Echo(WScript.ScriptName, names.join(","), String(App.GetExeName() == WScript.FullName));
WScript.Quit(5);
WScript.Echo("not reached");
)");
    writeText(tmp.filePath(QStringLiteral("host.js")), js);
    r = wscript({QStringLiteral("host.js"), tmp.path()}, tmp.path());
    EXPECT_EQ(r.status, 5) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("host.js sub true\n"));
    // endsWith, because the VBScript run's two lines are still at the start of note.txt.
    EXPECT_TRUE(readText(tmp.filePath(QStringLiteral("note.txt"))).endsWith(QLatin1String("js 1\n")));
}

TEST(WScript, JScriptMakesADictionaryWithActiveXObject)
{
    QTemporaryDir tmp;
    // CompareMode 1 makes "A" find "a", while "B" is gone after Remove. The keys are taken before
    // Remove (b,a,3), and the two remaining items give ubound 1.
    writeText(tmp.filePath(QStringLiteral("dict.js")),
              QStringLiteral(R"(var d = new ActiveXObject("Scripting.Dictionary");
d.CompareMode = 1;
d.Add("b", 2); d.Add("a", 1); d.Add(3, "three");
var keys = new VBArray(d.Keys()).toArray();
var seen = [];
for (var e = new Enumerator(d); !e.atEnd(); e.moveNext()) seen.push(e.item() + "=" + d.Item(e.item()));
d.Remove("b");
try { d.Add("a", 5); } catch (x) { WScript.Echo(x.message); }
try { d.Remove("zz"); } catch (x) { WScript.Echo(x.message); }
WScript.Echo(d.Count, keys.join(","), seen.join(" "), d.Exists("B"), d.Exists("A"), d.Exists(3), new VBArray(d.Items()).ubound());
)"));
    const Outcome r = wscript({QStringLiteral("dict.js")}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "This key is already associated with an element of this collection\n"
                                   "Element not found\n"
                                   "2 b,a,3 b=2 a=1 3=three False True True 1\n");
}

// JScript sets a host object's parameterized property through a call, as in
// d.Item("a") = 2; text that only looks like one (strings, comments, regular
// expressions) and ordinary parentheses stay as they are, and lines keep their
// numbers.
TEST(WScript, JScriptAssignsThroughACallOfAHostObject)
{
    QTemporaryDir tmp;
    writeText(tmp.filePath(QStringLiteral("put.js")),
              QStringLiteral(R"(// d.Item("x") = 1 in a comment
var d = new ActiveXObject("Scripting.Dictionary"), s = "d.Item(1) = 2";
var o = { inner: d };
o.inner.Item("k") = "v";
d.Item("n") = 1; d.Item("n") += 41;
d("z") = /=/.test("a=b");
var f = function () { return d; };
f()("w") = 5;
d.Item /* across
  lines */ ("m") = 6;
var x = (1 + 2) * 3, same = (x) == 9, arrow = (a) => a + 1;
WScript.Echo(d.Item("k"), d.Item("n"), d("z"), d("w"), d("m"), d.Count, x, same, arrow(1), s);
var plain = { f: function () { return 1; } };
try { plain.f() = 3; } catch (e) { WScript.Echo("refused: " + e.name); }
throw new Error("line 15");
)"));
    const Outcome r = wscript({QStringLiteral("put.js")}, tmp.path());
    // The five keys k, n, z, w and m give Count 5, and n is 1 + 41 = 42. Assigning through a call
    // on a plain JScript function is refused with ReferenceError.
    EXPECT_EQ(r.out.toStdString(), "v 42 True 5 6 5 9 True 2 d.Item(1) = 2\nrefused: ReferenceError\n");
    EXPECT_TRUE(r.err.startsWith(QLatin1String("put.js(15, 1)"))) << r.err.toStdString();
}

TEST(WScript, ErrorsEndTheRunWithTheirPositionAndStatusOne)
{
    QTemporaryDir tmp;
    struct Case {
        const char* file;
        const char* text;
        const char* error;
    };
    // Each case echoes 1 before failing, except the compile errors, whose run never starts. Each
    // expected message carries the file, line and column.
    const Case cases[] = {
        {"progid.vbs", "WScript.Echo 1\nSet o = CreateObject(\"No.Such.Thing\")\n",
         "progid.vbs(2, 1) Microsoft VBScript runtime error 429: ActiveX component can't create object: "
         "'No.Such.Thing'\n"},
        {"progid.js", "WScript.Echo(1);\nvar o = new ActiveXObject(\"No.Such.Thing\");\n",
         "progid.js(2, 1) Microsoft JScript runtime error: Error: ActiveX component can't create object: "
         "'No.Such.Thing'\n"},
        {"missing.vbs", "WScript.Echo 1\nDo\n",
         "missing.vbs(3, 1) Microsoft VBScript compilation error 1019: Expected 'Loop'\n"},
        {"thrown.js", "WScript.Echo(1);\n\nthrow new Error('boom');\n",
         "thrown.js(3, 1) Microsoft JScript runtime error: Error: boom\n"},
        {"arity.js", "WScript.Echo(1);\nWScript.Sleep();\n",
         "arity.js(2, 1) Microsoft JScript runtime error: Error: Argument not optional\n"},
        // A syntax error is placed at its column.
        {"missing-operand.js", "WScript.Echo(1);\nvar b = (2 +;\n",
         "missing-operand.js(2, 13) Microsoft JScript compilation error: SyntaxError: Expected token `numeric "
         "literal'\n"},
    };
    for (const Case& c : cases) {
        writeText(tmp.filePath(QString::fromLatin1(c.file)), QString::fromUtf8(c.text));
        const Outcome r = wscript({QString::fromLatin1(c.file)}, tmp.path());
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.err.toStdString(), c.error) << c.file;
        // The two "missing" cases are compile errors, so nothing runs and stdout stays empty.
        EXPECT_EQ(r.out.toStdString(), QString::fromLatin1(c.file).startsWith("missing") ? "" : "1\n") << c.file;
    }
    // A .txt script has no engine. This is a usage-level failure with status 2, not a script error
    // with status 1.
    const Outcome none = wscript({QStringLiteral("script.txt")}, tmp.path());
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.contains(QLatin1String("no script engine"))) << none.err.toStdString();
    // With no arguments, the usage text, which names //I, goes to stderr with status 2.
    const Outcome usage = wscript({}, tmp.path());
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.contains(QLatin1String("//I"))) << usage.err.toStdString();
}

// wscript with QUILLO_SCRIPT_MEMORY_MB=64 under a 2 GB address space, so that
// a limit that did not hold ends the run without taking the machine's memory.
Outcome limitedWscript(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    // The script memory limit is set to 64 MB.
    env.insert(QStringLiteral("QUILLO_SCRIPT_MEMORY_MB"), QStringLiteral("64"));
    p.setProcessEnvironment(env);
    // Under sh -c, the argument after the command string becomes $0 and the rest $1 onward. exec
    // replaces the shell, so the address limit and the exit status belong to wscript itself.
    p.start(QStringLiteral("/bin/sh"),
            QStringList {QStringLiteral("-c"), QString::fromStdString(quillo::test::addressLimit(2097152) + "exec \"$0\" \"$@\""),
                         QStringLiteral(WSCRIPT_PATH)} +
                args);
    // Runs under the limit get 120 s.
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(WScript, AJScriptThatAllocatesWithoutBoundEndsAtTheLimitOnItsLine)
{
    QTemporaryDir tmp;
    struct Case {
        const char* file;
        const char* text;
        int line;
    };
    // Each case expects the out-of-memory error at column 1 of the given line.
    const Case cases[] = {
        {"doubling.js", "var s = 'x';\nwhile (true)\n    s = s + s;\n", 3},
        // the call: the function has not yet passed a place where its line is kept
        {"function.js", "function grow(s) {\n    for (;;)\n        s = s + s;\n}\n\ngrow('x');\n", 6},
        {"objects.js", "var a = [];\nwhile (true) {\n    a.push({n: a.length, s: 'item ' + a.length});\n}\n", 3},
        {"caught.js",
         "try {\n    var s = 'x';\n    while (true) s = s + s;\n} catch (e) {\n    WScript.Echo('caught');\n}\n"
         "WScript.Echo('after');\n",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeText(tmp.filePath(QString::fromLatin1(c.file)), QString::fromUtf8(c.text));
        const Outcome r = limitedWscript({QString::fromLatin1(c.file)}, tmp.path());
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_EQ(r.err.toStdString(), std::string(c.file) + "(" + std::to_string(c.line) +
                                           ", 1) Microsoft JScript runtime error: Out of memory: the script "
                                           "reached its memory limit of 64 MB\n");
        EXPECT_EQ(r.out, QString());
    }
}

TEST(WScript, AVBScriptThatAllocatesWithoutBoundEndsWithOutOfMemory)
{
    QTemporaryDir tmp;
    const struct {
        const char* file;
        const char* text;
        const char* at;
    } cases[] = {
        {"strings.vbs", "Dim a(1000)\nFor i = 0 To 1000\n  a(i) = Space(1000000) & i\nNext\n", "(3, 3)"},
        {"doubling.vbs", "s = \"x\"\nDo\n  s = s & s\nLoop\n", "(3, 3)"},
        {"split.vbs", "ReDim a(0)\nFor i = 1 To 1000\n  ReDim Preserve a(i)\n  a(i) = Split(Space(200000))\nNext\n",
         "(4, 3)"},
    };
    for (const auto& c : cases) {
        writeText(tmp.filePath(QString::fromUtf8(c.file)), QString::fromUtf8(c.text));
        const Outcome r = limitedWscript({QString::fromUtf8(c.file)}, tmp.path());
        EXPECT_EQ(r.status, 1) << c.file << r.err.toStdString();
        EXPECT_EQ(r.err.toStdString(),
                  std::string(c.file) + c.at + " Microsoft VBScript runtime error 7: Out of memory\n");
    }
}

TEST(WScript, AJScriptThatGivesItsMemoryBackRunsToItsEnd)
{
    QTemporaryDir tmp;
    // Each turn makes s 1,000,000 characters long (1,000,001 empty elements joined by 'x') and
    // adds 2,000,000. After 40 turns that is 80,000,000. The run allocates more than 64 MB in all,
    // so it ends only if freed strings count back.
    writeText(tmp.filePath(QStringLiteral("churn.js")),
              QStringLiteral("var total = 0;\nfor (var i = 0; i < 40; i++) {\n"
                             "    var s = new Array(1000001).join('x');\n    total += (s + s).length;\n}\n"
                             "WScript.Echo(total);\n"));
    const Outcome r = limitedWscript({QStringLiteral("churn.js")}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("80000000\n"));
}

TEST(WScript, TheTimeoutStopsAScriptThatKeepsAllocating)
{
    QTemporaryDir tmp;
    writeText(tmp.filePath(QStringLiteral("busy.js")),
              QStringLiteral("while (true) {\n    var s = new Array(3000001).join('x');\n"
                             "    var t = s.toUpperCase() + s;\n}\n"));
    // Both option spellings must stop the run after 1 s with status 1 and this exact message.
    for (const QStringList& option : {QStringList {QStringLiteral("//T:1")}, QStringList {"--timeout", "1"}}) {
        SCOPED_TRACE(option.join(' ').toStdString());
        const Outcome r = limitedWscript(option + QStringList {QStringLiteral("busy.js")}, tmp.path());
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_EQ(r.err, QStringLiteral("wscript: busy.js: the script did not end within 1 s and was stopped\n"));
    }
    // Bad time-outs fail while the options are parsed, with status 2, before busy.js could run, so
    // the plain wscript() is enough.
    for (const QString bad : {"//T:0", "//T:x", "//T:"}) {
        const Outcome r = wscript({bad, QStringLiteral("busy.js")}, tmp.path());
        EXPECT_EQ(r.status, 2) << bad.toStdString();
        EXPECT_TRUE(r.err.startsWith(QLatin1String("wscript: the time-out must be a whole number of seconds")))
            << r.err.toStdString();
    }
}

// A plain run needs nothing but the program; options and interactive use come
// from its module, and without it the program says which module it lacks.
TEST(WScript, PlainRunsNeedNoModuleTheRestComesFromOne)
{
    QTemporaryDir tmp;
    writeText(tmp.filePath(QStringLiteral("quit.vbs")), QStringLiteral("WScript.Echo \"vb\"\nWScript.Quit 4\n"));
    // Interactive use shows Echo in a box: this one only ends.
    writeText(tmp.filePath(QStringLiteral("silent.vbs")), QStringLiteral("WScript.Quit 4\n"));
    // //I runs interactively through the default module on the offscreen display. silent.vbs
    // echoes nothing, so no box waits for a user.
    const Outcome loaded =
        wscript({QStringLiteral("//I"), QStringLiteral("silent.vbs")}, tmp.path(), QStringLiteral(WSCRIPT_PATH), true);
    EXPECT_EQ(loaded.status, 4) << loaded.err.toStdString();
    EXPECT_FALSE(loaded.err.contains(QLatin1String("cannot load"))) << loaded.err.toStdString();

    // A copy of wscript with no modules beside it.
    const QString alone = tmp.filePath(QStringLiteral("wscript"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WSCRIPT_PATH), alone));
    // Plain runs and batch options work without any module: the status is 4 and Echo goes to
    // stdout.
    for (const QStringList& args :
         {QStringList {QStringLiteral("quit.vbs")},
          QStringList {QStringLiteral("//B"), QStringLiteral("--batch"), QStringLiteral("quit.vbs")}}) {
        const Outcome plain = wscript(args, tmp.path(), alone);
        EXPECT_EQ(plain.status, 4) << plain.err.toStdString();
        EXPECT_EQ(plain.out.toStdString(), "vb\n");
    }
    // Interactive use and --version need libquillo-wscript.so: they end with status 2, print
    // nothing and name the module on stderr.
    for (const QStringList& args :
         {QStringList {QStringLiteral("//I"), QStringLiteral("quit.vbs")}, QStringList {QStringLiteral("--version")}}) {
        const Outcome lacking = wscript(args, tmp.path(), alone, true);
        EXPECT_EQ(lacking.status, 2);
        EXPECT_EQ(lacking.out.toStdString(), "");
        EXPECT_TRUE(lacking.err.startsWith(QLatin1String("wscript: cannot load libquillo-wscript.so: ")))
            << lacking.err.toStdString();
    }
    // Without the host objects module, CreateObject and MsgBox are errors that name it.
    writeText(tmp.filePath(QStringLiteral("objects.vbs")),
              QStringLiteral("WScript.Echo 1\nSet fso = CreateObject(\"Scripting.FileSystemObject\")\n"));
    // The run starts and echoes 1. CreateObject then fails with error 429 naming
    // libquillo-hostobjects.so.
    const Outcome objects = wscript({QStringLiteral("objects.vbs")}, tmp.path(), alone);
    EXPECT_EQ(objects.status, 1);
    EXPECT_EQ(objects.out.toStdString(), "1\n");
    EXPECT_TRUE(objects.err.contains(QLatin1String("error 429")) &&
                objects.err.contains(QLatin1String("libquillo-hostobjects.so")))
        << objects.err.toStdString();
}

// JScript runs in a module loaded only then: a wscript without it still runs
// VBScript, and a JScript run ends with an error that names the module and
// what the loader said.
TEST(WScript, JScriptLoadsItsModuleOrSaysWhyNot)
{
    QTemporaryDir tmp;
    writeText(tmp.filePath(QStringLiteral("quit.js")),
              QStringLiteral("WScript.Echo('js ' + (1 + 2));\nWScript.Quit(6);\n"));
    writeText(tmp.filePath(QStringLiteral("quit.vbs")), QStringLiteral("WScript.Echo \"vb\"\nWScript.Quit 4\n"));
    // With the regular build, JScript runs: 1 + 2 prints "js 3", and Quit(6) sets the status.
    const Outcome loaded = wscript({QStringLiteral("quit.js")}, tmp.path());
    EXPECT_EQ(loaded.status, 6) << loaded.err.toStdString();
    EXPECT_EQ(loaded.out.toStdString(), "js 3\n");

    const QString alone = tmp.filePath(QStringLiteral("wscript"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WSCRIPT_PATH), alone));
    // The module path beside the copy. The second case writes an empty file there.
    const QString module = tmp.filePath(QStringLiteral("libquillo-jscript.so"));
    struct Case {
        bool brokenModuleBeside;
        QString loaderSays;
    };
    // The order matters: the empty module file is written in the second case and stays. The first
    // case therefore sees no file, and the second sees the loader's "file too short" for that
    // path.
    const Case cases[] = {
        {false, QStringLiteral("libquillo-jscript.so: cannot open shared object file")},
        {true, module + QStringLiteral(": file too short")},
    };
    for (const Case& c : cases) {
        if (c.brokenModuleBeside)
            writeText(module, QString());
        const Outcome missing = wscript({QStringLiteral("quit.js")}, tmp.path(), alone);
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.out.toStdString(), "");
        // The error starts with the script name and includes the loader's own message, with status
        // 1 and no output.
        EXPECT_TRUE(missing.err.startsWith(QLatin1String("quit.js: Cannot load the JScript engine: ") + c.loaderSays))
            << missing.err.toStdString();
        // VBScript still runs from the same copy whether the JScript module is absent or broken.
        const Outcome vbs = wscript({QStringLiteral("quit.vbs")}, tmp.path(), alone);
        EXPECT_EQ(vbs.status, 4) << vbs.err.toStdString();
        EXPECT_EQ(vbs.out.toStdString(), "vb\n");
    }
}

} // namespace
