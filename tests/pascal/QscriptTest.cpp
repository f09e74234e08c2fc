// The command-line runner: output, message format and exit status.

#include "qscript/Runner.h"
#include "runhost/RunReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Exit status of qscript::run, the text it wrote to the out stream, and its err text with the
// script path shown as F.
struct Result {
    int status;
    std::string out, err;
};

Result runScript(const std::string& text, int timeoutSeconds = 60)
{
    // The random seed and the test name make the file name, so separate runs and tests use
    // different files. qscript::run is called in-process with string streams in place of the
    // standard streams.
    auto path = std::filesystem::temp_directory_path() /
                ("qscript_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pas");
    std::ofstream(path) << text;
    qscript::Options opts;
    opts.file = path.string();
    opts.timeoutSeconds = timeoutSeconds;
    std::ostringstream out, err;
    int status = qscript::run(opts, out, err);
    // messages name the file; show it as F
    const std::string raw = err.str(), name = path.string();
    std::string e;
    size_t from = 0;
    // Replaces each occurrence of the full path with "F", and from moves past each match. For
    // example, "<path>(4,11) Error: ..." becomes "F(4,11) Error: ...".
    for (size_t at; (at = raw.find(name, from)) != std::string::npos; from = at + name.size()) {
        e.append(raw, from, at - from);
        e.push_back('F');
    }
    e.append(raw, from, std::string::npos);
    std::filesystem::remove(path);
    return {status, out.str(), e};
}

} // namespace

TEST(Qscript, RunsAScriptWithWritelnAndShowMessage)
{
    // ShowMessage writes to standard output like Writeln, with a line end, and standard error
    // stays empty.
    Result r = runScript("program P;\nbegin\n  Writeln('one');\n  ShowMessage('two');\nend.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "one\ntwo\n");
    EXPECT_EQ(r.err, "");
}

TEST(Qscript, CompileErrorsGoToStandardErrorWithStatusOne)
{
    Result r = runScript("program P;\nvar unused: Integer;\nbegin\n  Writeln(Missing);\nend.\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "F(4,11) Error: Undeclared identifier: 'Missing'\n");
}

TEST(Qscript, EveryLineEndCountsARow)
{
    // As the main program reads script files: CRLF, LF, a lone CR and the
    // paragraph separator each end a line.
    for (const std::string end : {"\r\n", "\n", "\r", "\xE2\x80\xA9"}) {
        SCOPED_TRACE(::testing::PrintToString(end));
        // With each kind of line end, the missing identifier must still be reported on row 4.
        Result r = runScript("program P;" + end + "begin" + end + "  Writeln('a');" + end + "  Writeln(Missing);" +
                             end + "end." + end);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "F(4,11) Error: Undeclared identifier: 'Missing'\n");
    }
}

TEST(Qscript, HintsDoNotStopTheRun)
{
    Result r = runScript("program P;\nvar unused: Integer;\nbegin\n  Writeln('ran');\nend.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ran\n");
    EXPECT_EQ(r.err, "F(2,5) Hint: Variable 'unused' is declared but never used\n");
}

TEST(Qscript, WarningsAreReportedWithTheirKind)
{
    // F never assigns Result, which gives the warning. The sum prints 2 whatever F returns,
    // because F is multiplied by 0.
    Result r = runScript("program P;\nfunction F: Integer;\nbegin\nend;\nfunction G: Integer;\nbegin\n  "
                         "Exit(2);\nend;\nbegin\n  Writeln(IntToStr(F * 0 + G));\nend.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "2\n");
    EXPECT_EQ(r.err, "F(2,10) Warning: Return value of function 'F' might be undefined\n");
}

TEST(Qscript, RuntimeErrorsGiveStatusTwoAndThePosition)
{
    Result r = runScript("program P;\nbegin\n  Writeln('before');\n  raise Exception.Create('gave up');\nend.\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "before\n");
    EXPECT_EQ(r.err, "F(4,3) Runtime error: gave up\n");
}

TEST(Qscript, ArgumentErrors)
{
    qscript::Options opts;
    std::string error;
    // An empty argument list is rejected. An unknown option is named in error.
    EXPECT_FALSE(qscript::parseArgs({}, opts, error));
    EXPECT_FALSE(qscript::parseArgs({"--bogus", "a.pas"}, opts, error));
    EXPECT_EQ(error, "unknown option --bogus");
    qscript::Options ok;
    EXPECT_TRUE(qscript::parseArgs({"--compile-only", "a.pas"}, ok, error));
    EXPECT_TRUE(ok.compileOnly);
    EXPECT_EQ(ok.file, "a.pas");
    std::ostringstream out, err;
    ok.file = "/nonexistent/dir/x.pas";
    ok.compileOnly = false;
    // A script file that cannot be read counts as a compile error in the exit status.
    EXPECT_EQ(qscript::run(ok, out, err), quillo::run::CompileError);

    // Zero, negative, non-numeric and suffixed values all get the same message.
    for (const char* bad : {"0", "-1", "x", "3s"}) {
        qscript::Options t;
        EXPECT_FALSE(qscript::parseArgs({"--timeout", bad, "a.pas"}, t, error)) << bad;
        EXPECT_EQ(error, "--timeout needs a number of seconds greater than 0");
    }
    qscript::Options t;
    EXPECT_TRUE(qscript::parseArgs({"--timeout", "5", "a.pas"}, t, error));
    EXPECT_EQ(t.timeoutSeconds, 5);
}

TEST(Qscript, TheTimeoutEndsAnEndlessLoop)
{
    const Result r =
        runScript("program P;\nvar i: Integer;\nbegin\n  Writeln('looping');\n  while True do i := i + 1;\nend.", 1);
    // Output written before the endless loop is kept, and the status is the time-out code.
    EXPECT_EQ(r.status, quillo::run::TimedOut);
    EXPECT_EQ(r.out, "looping\n");
    EXPECT_EQ(r.err, "qscript: time-out, the script did not end within 1 s\n");
}
