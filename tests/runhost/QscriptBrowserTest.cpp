// qscript --browser on both browsers: the output pane on standard output while
// the script runs, and the exit status of each way a run ends.
#include "core/CommandLine.h"
#include "params/ParamsDataModuleUnit.h"
#include "tests/support/ScriptHarness.h"
#include "tests/support/TestDataFolder.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace quillo::script::test;

namespace {

// Outcome of one qscript run: status is the exit code, or -1 when the process did not exit
// normally (crashed or was killed after the wait ran out), so a hung run never matches an expected
// code. out is all of standard output, and sawOutputWhileRunning is set only when the awaited line
// was read while the process was still running.
struct RunResult {
    int status = -1;
    QString out;
    bool sawOutputWhileRunning = false;
};

// Each test runs once per value of the bool parameter: true adds --external to the command line,
// false leaves the default browser, and browserName turns the value into the instance's name.
class QscriptBrowser : public ::testing::TestWithParam<bool> {
protected:
    // Holds script.nbs, which is rewritten on every run, and the test's other files (the go
    // marker, the log, the reports), all removed with the fixture.
    QTemporaryDir dir;

    // Runs qscript --browser on the script text while this process serves the site.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Written to the child's standard input before the channel is closed; the tests that pass
    // --password-stdin set it to "Secret1\n" and clear it again afterwards.
    QByteArray input; // standard input of the runs

    // With waitForLine, seen is called once that line was read while the run went on.
    RunResult run(const QString& script, const QStringList& options = {}, const QStringList& switches = {},
                  const QString& waitForLine = {}, const std::function<void()>& seen = {})
    {
        // Called before the child starts, so the site this process serves exists before the script
        // navigates to it.
        ScriptHarness::site();
        const QString file = dir.filePath("script.nbs");
        QFile f(file);
        // EXPECT rather than ASSERT: gtest's ASSERT macros only compile in functions returning
        // void, and run returns a RunResult.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
        f.close();
        QStringList args {"--browser"};
        if (GetParam())
            args << "--external";
        // Order matters: qscript's own options come before the script file, and the slash switches
        // after it are the script's parameters (e.g. /PARAM2 read by GetArrayParam(2)).
        args << options << file << switches;
        QProcess p;
        p.setProgram(qEnvironmentVariable("QUILLO_BIN_DIR") + "/qscript");
        p.setArguments(args);
        // Standard error is kept on its own channel, so out and every check on it see standard
        // output alone.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.setProcessEnvironment(env);
        p.start();
        p.write(input);
        // Closing after the write gives the child end of file after the password line; with empty
        // input it sees end of file at once.
        p.closeWriteChannel();
        RunResult r;
        QByteArray out;
        // Appends whatever is buffered; called from the signal while waiting and once more after
        // the end, so output that arrives late still counts.
        auto read = [&] { out += p.readAllStandardOutput(); };
        QObject::connect(&p, &QProcess::readyReadStandardOutput, read);
        // The predicate is polled with the event loop running, which delivers
        // readyReadStandardOutput and lets this process serve the site; the run gets at most 90 s.
        const bool finished = ScriptHarness::waitUntil(
            [&] {
                // Checked once only, and only while the child runs, so a line seen after exit does
                // not count. The output is split on '\n' and must contain the whole line;
                // "waiting\nadded" already matches "added" before its newline arrives.
                if (!r.sawOutputWhileRunning && !waitForLine.isEmpty() && p.state() == QProcess::Running &&
                    QString::fromUtf8(out).split('\n').contains(waitForLine)) {
                    r.sawOutputWhileRunning = true;
                    // The callback runs from inside the predicate, at most once per run.
                    if (seen)
                        seen();
                }
                return p.state() == QProcess::NotRunning;
            },
            90000);
        EXPECT_TRUE(finished);
        // Kills and reaps a run that outlived the wait, so no child outlives the test; its status
        // then becomes -1.
        if (!finished)
            p.kill(), p.waitForFinished();
        read();
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(out);
        return r;
    }
    // The runs use the folder, where the user "tester" (password "Secret1") is added.
    void addTester(const quillo::test::DataFolder& folder)
    {
        // Fatal failures here only leave this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_TRUE(folder.isValid());
        // Fixture state: every later run in the same test inherits these folders, and so the
        // tester account.
        env.insert("QUILLO_DATA_DIR", folder.data());
        env.insert("QUILLO_CONFIG_DIR", folder.config());
        QProcess add;
        add.setProcessEnvironment(env);
        add.start(qEnvironmentVariable("QUILLO_BIN_DIR") + "/quillo", {"--add-user", "tester", "--password", "Secret1"});
        ASSERT_TRUE(add.waitForFinished(30000));
        // On failure the tool's standard output is printed with the message.
        ASSERT_EQ(add.exitCode(), 0) << add.readAll().toStdString();
    }
    // A hidden (PASSWORD) parameter of the tester, as the parameter window adds one.
    void addHiddenParameter(const quillo::test::DataFolder& folder, const QString& name, const QString& value)
    {
        // The module is freed before the scope is set and again after the add, so the value goes
        // into this folder's TESTER scope.
        quillo::FreeParamsDataModule();
        quillo::SetParamStoreScope(folder.data(), "TESTER");
        ASSERT_TRUE(quillo::AddParameter(name, value, true, true));
        quillo::FreeParamsDataModule();
    }
    // Absolute address of a harness page, as text to paste into a script.
    QString url(const QString& page) { return ScriptHarness::page(page).toString(); }
    // Whole-line view of the output, so contains() matches complete lines rather than substrings.
    QStringList lines(const RunResult& r) { return r.out.split('\n'); }
};

std::string browserName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "External" : "Embedded";
}

} // namespace

// The /PARAM2 switch must reach GetArrayParam(2), and the main block ending must be reported
// before the page handler prints anything.
TEST_P(QscriptBrowser, EndsWithZeroWhenTheScriptEnds)
{
    const RunResult r = run(QStringLiteral("program Ends;\n"
                                           "procedure OnDocumentComplete(URL : string);\n"
                                           "begin\n"
                                           "  Writeln('page ' + URL);\n"
                                           "  if IsPartOf('target.html', URL) then\n"
                                           "  begin\n"
                                           "    Writeln('param ' + GetArrayParam(2));\n"
                                           "    QuilloScriptEnd;\n"
                                           "  end;\n"
                                           "end;\n"
                                           "begin\n"
                                           "  Navigate('%1');\n"
                                           "end.\n")
                                .arg(url("target.html")),
                            {}, {"/PARAM2", "second value"});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    const QStringList out = lines(r);
    EXPECT_TRUE(out.contains("Compiled successfully"));
    // "Successfully executed" belongs to the main block, which only starts the navigation; the
    // handler's "page ..." line has to come after it.
    EXPECT_LT(out.indexOf("Successfully executed"), out.indexOf("page " + url("target.html")));
    EXPECT_TRUE(out.contains("param second value")) << r.out.toStdString();
}

TEST_P(QscriptBrowser, EndsWithOneOnACompileError)
{
    // Navigate with two arguments does not compile: exit 1, and the script never starts.
    const RunResult r = run("program Broken;\nbegin\n  Navigate('x', 'y');\nend.\n");
    EXPECT_EQ(r.status, 1) << r.out.toStdString();
    EXPECT_TRUE(lines(r).contains("Compilation failed"));
    EXPECT_FALSE(r.out.contains("executed"));
}

TEST_P(QscriptBrowser, EndsWithTwoOnARuntimeErrorOfTheMainBlock)
{
    const RunResult r = run("program Fails;\nvar n: Integer;\nbegin\n  n := 0;\n  n := 5 div n;\nend.\n");
    EXPECT_EQ(r.status, 2) << r.out.toStdString();
    // Placed once, as every pane places it.
    EXPECT_EQ(r.out.count(QRegularExpression("^\\S+\\(5,3\\) Runtime error: Division by zero$",
                                             QRegularExpression::MultilineOption)),
              1)
        << r.out.toStdString();
}

TEST_P(QscriptBrowser, EndsWithTwoOnARuntimeErrorOfThePageLoad)
{
    // Indexing an empty TStringList fails only in the page handler, after the main block has
    // succeeded, which still gives exit 2.
    const RunResult r = run(QStringLiteral("program PageFails;\n"
                                           "procedure OnDocumentComplete(URL : string);\n"
                                           "var s: TStringList;\n"
                                           "begin\n"
                                           "  s := TStringList.Create;\n"
                                           "  Writeln(s[3]);\n"
                                           "end;\n"
                                           "begin\n"
                                           "  Navigate('%1');\n"
                                           "end.\n")
                                .arg(url("target.html")));
    EXPECT_EQ(r.status, 2) << r.out.toStdString();
    EXPECT_TRUE(lines(r).contains("Successfully executed"));
    EXPECT_TRUE(r.out.contains("out of bounds")) << r.out.toStdString();
}

TEST_P(QscriptBrowser, EndsWithThreeWhenTheTimeoutPassesFirst)
{
    // The time-out counts from the start, the browser's included: on a busy
    // machine it may pass before the script ran, and the outcome is the same.
    const RunResult r = run("program Waits;\nbegin\n  Writeln('waiting');\nend.\n", {"--timeout", "3"});
    EXPECT_EQ(r.status, 3) << r.out.toStdString();
    EXPECT_TRUE(lines(r).contains("qscript: time-out, the script did not end within 3 s")) << r.out.toStdString();
}

TEST_P(QscriptBrowser, TheOutputPaneReachesStandardOutputWhileTheScriptRuns)
{
    // The script goes on once this test has seen its lines.
    const QString go = dir.filePath("go");
    const RunResult r = run(QStringLiteral("program Waits;\nbegin\n  Writeln('waiting');\n  Memo2.Lines.Add('added');\n"
                                           "  while not FileExists('%1') do\n    Sleep(20);\n  QuilloScriptEnd;\nend.\n")
                                .arg(go),
                            {}, {}, "added", [&] {
                                // Opening for writing creates the empty file, which is all the
                                // script's FileExists loop waits for.
                                QFile f(go);
                                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                            });
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(r.sawOutputWhileRunning);
    EXPECT_TRUE(lines(r).contains("waiting"));
}

TEST_P(QscriptBrowser, TheTimeoutAlsoEndsAnEndlessLoop)
{
    // One loop spins in the main block and one in the page handler; the time-out has to end both
    // with exit 3.
    const QStringList scripts = {
        "program Loops;\nvar i: integer;\nbegin\n  while True do i := i + 1;\nend.\n",
        QStringLiteral("program PageLoops;\nvar i: integer;\nprocedure OnDocumentComplete(URL : string);\n"
                       "begin\n  while True do i := i + 1;\nend;\nbegin\n  Navigate('%1');\nend.\n")
            .arg(url("target.html")),
    };
    for (const QString& script : scripts) {
        const RunResult r = run(script, {"--timeout", "3"});
        EXPECT_EQ(r.status, 3) << r.out.toStdString();
        EXPECT_TRUE(lines(r).contains("qscript: time-out, the script did not end within 3 s")) << r.out.toStdString();
    }
}

TEST_P(QscriptBrowser, RefusesAnUnknownSwitch)
{
    // "zero" is not a number of seconds; the script is empty, so only option parsing decides the
    // outcome.
    const RunResult r = run("program P;\nbegin\nend.\n", {"--timeout", "zero"});
    EXPECT_EQ(r.status, 64); // a usage error
}

// Also covers the TEST_P cases defined below it in this file.
INSTANTIATE_TEST_SUITE_P(Drivers, QscriptBrowser, ::testing::Values(false, true), browserName);

TEST_P(QscriptBrowser, LogsInFillsAFormSubmitsItAndReadsATableCell)
{
    // Cleared first, so posts.last() is the submission of this run.
    ScriptHarness::site().clearSubmissions();
    // The attached window's document is the one taken when attaching: on the
    // stand-alone browser the script attaches at every page.
    const QString attach = GetParam() ? "GetActiveBrowserWindow;" : "";
    // Flow: login.html fills and clicks signin, welcome.html navigates to order.html, which reads
    // row 2 of table 0 into the form and submits it, and the /submit page ends the run. %1 is the
    // optional attach call, %2 the order page and %3 the login page.
    const RunResult r = run(QStringLiteral(R"(program Order;
var price: string;
procedure OnDocumentComplete(URL : string);
begin
  %1
  if IsPartOf('login.html', URL) then begin
    Fill('user', 'alice');
    Fill('pass', 'secret');
    ClickButton('signin');
  end else if IsPartOf('welcome.html', URL) then
    Navigate('%2')
  else if IsPartOf('order.html', URL) then begin
    price := GetTableCell(0, 2, 1);
    Fill('item', GetTableCell(0, 2, 0));
    SelectListItem('quantity', '2');
    CheckRadioValue('delivery', 'express');
    FillTextArea('note', 'Price ' + price);
    SubmitForm('order');
  end else if IsPartOf('/submit', URL) then
    QuilloScriptEnd;
end;
begin
  Navigate('%3');
end.
)")
                                .arg(attach, url("order.html"), url("login.html")));
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    // The password filled into the login form must not appear in the output.
    EXPECT_FALSE(r.out.contains("secret")) << r.out.toStdString();
    const auto posts = ScriptHarness::site().submissions();
    ASSERT_FALSE(posts.isEmpty());
    // The item comes from cell (0, 2, 0) and the note from cell (0, 2, 1) of the order page's
    // table.
    EXPECT_EQ(posts.last().value("item"), "Notebook");
    EXPECT_EQ(posts.last().value("quantity"), "2");
    EXPECT_EQ(posts.last().value("delivery"), "express");
    EXPECT_EQ(posts.last().value("note"), "Price 2.50");
}

TEST_P(QscriptBrowser, LoginSwitchesMakeTheParametersThoseOfTheUser)
{
    quillo::test::DataFolder folder;
    ASSERT_NO_FATAL_FAILURE(addTester(folder));

    const QString script = "program Params;\nbegin\n"
                           "  SetParam('site', 'kept value');\n"
                           "  if GetParam('site') = 'kept value' then Writeln('got the value kept');\n"
                           "  Writeln('got ' + GetParam('site'));\n"
                           "  QuilloScriptEnd;\nend.\n";
    // With /LOGIN and /PASSWORD the parameters are the tester's; SetParam followed by GetParam
    // must give back the value it set.
    const RunResult ok = run(script, {}, {"/LOGIN", "tester", "/PASSWORD", "Secret1"});
    EXPECT_EQ(ok.status, 0) << ok.out.toStdString();
    EXPECT_TRUE(lines(ok).contains("got the value kept")) << ok.out.toStdString();
    EXPECT_TRUE(lines(ok).contains("got kept value")) << ok.out.toStdString(); // a plain value is no secret

    const RunResult refused = run(script, {}, {"/LOGIN", "tester", "/PASSWORD", "wrong"});
    // A wrong password stops the run before the script: exit 1, and neither Writeln line appears.
    EXPECT_EQ(refused.status, 1) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("The User Name and Password you entered is not valid. Terminating..."))
        << refused.out.toStdString();
    EXPECT_FALSE(refused.out.contains("got"));
}

// A hidden parameter a run fetched never shows: not in Writeln, a message box,
// a runtime error's text or a log. The password comes from standard input here.
TEST_P(QscriptBrowser, ParameterValuesAreMaskedInAllARunPrints)
{
    quillo::test::DataFolder folder;
    ASSERT_NO_FATAL_FAILURE(addTester(folder));
    ASSERT_NO_FATAL_FAILURE(addHiddenParameter(folder, "pw", "S3cr3t-value"));

    const QString log = dir.filePath("run.log");
    struct Case {
        QString fails, shown;
    };
    // Each case ends in a runtime error whose text would quote the hidden value; the expected text
    // has *** in its place.
    const Case cases[] = {
        {"n := StrToInt(GetParam('pw'));", "\"***\" is an invalid integer"},
        {"Reset(GetParam('pw'));", "Cannot open file \"***\""},
    };
    // Only /LOGIN is passed; with --password-stdin the password is read from this input.
    input = "Secret1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fails.toStdString());
        // Removed so the log holds this run's entry alone; after trimming it must be exactly
        // "logged ***", one entry.
        QFile::remove(log);
        const RunResult r = run(QStringLiteral("program Masks;\nvar n: Integer;\nbegin\n"
                                               "  Writeln('pw is ' + GetParam('pw'));\n"
                                               "  ShowMessage('box ' + GetParam('pw'));\n"
                                               "  WriteToLog('%1', '', 'logged ' + GetParam('pw'));\n"
                                               "  %2\n"
                                               "end.\n")
                                    .arg(log, c.fails),
                                {"--password-stdin"}, {"/LOGIN", "tester"});
        EXPECT_EQ(r.status, 2) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("S3cr3t")) << r.out.toStdString();
        EXPECT_TRUE(lines(r).contains("pw is ***")) << r.out.toStdString();
        // ShowMessage reaches standard output as a "Message: " line.
        EXPECT_TRUE(lines(r).contains("Message: box ***")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.shown)) << r.out.toStdString();
        QFile written(log);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll().trimmed(), "logged ***");
    }
    input.clear();
}

// The report masks a hidden value in every field, also where a page's address
// holds it encoded; it replaces a link at its name and is the user's alone.
TEST_P(QscriptBrowser, AReportMasksStoredValuesEverywhereAndIsAFileOfItsOwn)
{
    quillo::test::DataFolder folder;
    ASSERT_NO_FATAL_FAILURE(addTester(folder));
    ASSERT_NO_FATAL_FAILURE(addHiddenParameter(folder, "q", "S3cr3t value"));

    // Each report path is first made a symlink to this file; the run must replace the link,
    // leaving the file's "kept" untouched.
    const QString victim = dir.filePath("victim.json");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    input = "Secret1\n";
    // The report format follows the extension: JSON, XML and HTML.
    for (const QString name : {"report.json", "report.xml", "report.html"}) {
        SCOPED_TRACE(name.toStdString());
        const QString report = dir.filePath(name);
        ASSERT_TRUE(QFile::link(victim, report));
        const RunResult r =
            run(QStringLiteral("program Reports;\n"
                               "procedure OnDocumentComplete(URL : string);\n"
                               "begin\n"
                               "  if IsPartOf('target.html', URL) then QuilloScriptEnd;\n"
                               "end;\n"
                               "begin\n"
                               "  Writeln('q is ' + GetParam('q'));\n"
                               "  Navigate('%1?q=' + GetParam('q'));\n"
                               "end.\n")
                    .arg(url("target.html")),
                {"--password-stdin", "--report", report}, {"/LOGIN", "tester"});
        EXPECT_EQ(r.status, 0) << r.out.toStdString();
        EXPECT_FALSE(QFileInfo(report).isSymLink());
        QFile written(report);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        EXPECT_TRUE(text.contains("q is ***")) << text.toStdString();
        EXPECT_FALSE(text.contains("S3cr3t")) << text.toStdString();
        if (name.endsWith(".json")) {
            const QJsonArray pages = QJsonDocument::fromJson(text).object()["pages"].toArray();
            ASSERT_FALSE(pages.isEmpty()) << text.toStdString();
            EXPECT_TRUE(pages.last().toObject()["address"].toString().endsWith("target.html?q=***"))
                << text.toStdString();
        }
        // The mask 0x7077 keeps the owner, group and other bits of Qt's permission flags and
        // leaves out the current-user bits. Only ReadOwner|WriteOwner (0x6000) may remain: no
        // owner execute and no access for group or others.
        EXPECT_EQ(written.permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }
    input.clear();
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
}

// A page's dialog text cannot drive the terminal or forge a line of its own.
TEST_P(QscriptBrowser, PageDialogTextIsOneLineWithItsControlsEscaped)
{
    // The alert text carries ESC "[2J", a line feed that would start a forged "quillo:" line, and
    // U+202E, which reverses text direction; the browser kind again decides whether to attach.
    const RunResult r =
        run(QStringLiteral("program Forges;\n"
                           "procedure OnDocumentComplete(URL : string);\n"
                           "begin\n"
                           "  if IsPartOf('target.html', URL) then\n"
                           "  begin\n"
                           "    %1\n"
                           "    ExecuteWebScript('alert(\"clear\" + String.fromCharCode(27) + \"[2J\" + "
                           "String.fromCharCode(10) + \"quillo: forged\" + "
                           "String.fromCharCode(0x202e) + \"end\")', 'JavaScript');\n"
                           "    QuilloScriptEnd;\n"
                           "  end;\n"
                           "end;\n"
                           "begin\n"
                           "  Navigate('%2');\n"
                           "end.\n")
                .arg(GetParam() ? "GetActiveBrowserWindow;" : "", url("target.html")));
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    // Neither the raw escape nor U+202E may reach standard output.
    EXPECT_FALSE(r.out.contains(QChar(0x1b))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QChar(0x202e))) << r.out.toStdString();
    // The line feed must be escaped, so no output line can begin with the forged text.
    for (const QString& line : lines(r))
        EXPECT_FALSE(line.startsWith("quillo: forged")) << r.out.toStdString();
    EXPECT_TRUE(lines(r).contains("Warning (Message from webpage): clear\\x1b[2J\\nquillo: forged\\u202eend"))
        << r.out.toStdString();
}

namespace {

// The processes whose command line names the folder.
QList<int> processesNaming(const QString& folder)
{
    // Linux only: walks the numeric /proc entries and reads each process's NUL-separated command
    // line; processes whose cmdline cannot be opened are skipped.
    QList<int> found;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const int n = pid.toInt(&numeric);
        if (!numeric)
            continue;
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(cmdline.readAll()).contains(folder))
            found << n;
    }
    return found;
}

} // namespace

// The stand-alone browser a run starts goes with the run: after a clean end with
// its profile folder, and when the run is killed.
TEST(QscriptExternal, TheBrowserGoesWithTheRun)
{
    // Not parameterized: only the stand-alone browser (--external) starts processes of its own.
    QTemporaryDir tmp;
    ScriptHarness::site();
    QFile f(tmp.filePath("waits.nbs"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("program Waits;\n"
                           "procedure OnDocumentComplete(URL : string);\n"
                           "begin\n"
                           "  if IsPartOf('target.html', URL) then\n"
                           "    if GetArrayParam(1) = 'wait' then Sleep(60000) else QuilloScriptEnd;\n"
                           "end;\n"
                           "begin\n"
                           "  Navigate('%1');\n"
                           "end.\n")
                .arg(ScriptHarness::page("target.html").toString())
                .toUtf8());
    f.close();
    const QString profiles = tmp.filePath("profiles");
    ASSERT_TRUE(QDir().mkpath(profiles));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // TMPDIR and XDG_CACHE_HOME both point into profiles, so the browser's profile and run
    // folders, and thus its command line, name that folder.
    env.insert("TMPDIR", profiles);
    env.insert("XDG_CACHE_HOME", profiles); // where the run folders of the profiles are
    const auto start = [&](const QString& mode, QProcess& p) {
        p.setProgram(qEnvironmentVariable("QUILLO_BIN_DIR") + "/qscript");
        // /PARAM1 picks the handler's behaviour: "wait" sleeps 60 s on the target page, anything
        // else ends the run at once.
        p.setArguments({"--browser", "--external", "--timeout", "60", f.fileName(), "/PARAM1", mode});
        p.setProcessEnvironment(env);
        p.start();
    };

    QProcess clean;
    start("end", clean);
    // This process serves the site: wait with the event loop running.
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return clean.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(clean.exitCode(), 0) << clean.readAllStandardOutput().toStdString();
    // After a clean end the browser processes may take up to 10 s to go.
    EXPECT_TRUE(ScriptHarness::waitUntil([&] { return processesNaming(profiles).isEmpty(); }, 10000));
    EXPECT_EQ(QDir(profiles).entryList({"qscript-*"}, QDir::AllEntries | QDir::Hidden),
              QStringList()); // no profile left
    // entryList of a folder that does not exist is also empty, so this passes whether the folder
    // was removed or never made.
    EXPECT_EQ(QDir(profiles + "/quillo/browser-runs").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());

    QProcess killed;
    start("wait", killed);
    // The browser of the second run must appear before the kill means anything.
    ASSERT_TRUE(ScriptHarness::waitUntil([&] { return !processesNaming(profiles).isEmpty(); }, 30000));
    QByteArray out;
    ASSERT_TRUE(ScriptHarness::waitUntil(
        [&] {
            out += killed.readAllStandardOutput();
            // "Successfully executed" means the main block has run and the navigation has started;
            // an early exit also ends the wait.
            return out.contains("Successfully executed") || killed.state() != QProcess::Running;
        },
        30000));
    // Nothing in qscript can clean up after this, so the browser must go by other means.
    killed.kill(); // SIGKILL: no destructor runs
    killed.waitForFinished();
    // Up to 15 s for every process naming the profiles folder to end; the message gives the count
    // left.
    EXPECT_TRUE(ScriptHarness::waitUntil([&] { return processesNaming(profiles).isEmpty(); }, 15000))
        << processesNaming(profiles).size() << " processes left";
}
