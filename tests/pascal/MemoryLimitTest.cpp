// The memory limit of a run, through the qscript program: a script that
// allocates without bound ends with a placed "Out of memory" that names the
// limit, and the time-out still ends a run that allocates. The limit is low
// here and the address space is capped, so a limit that failed to hold ends
// the run without taking the machine's memory.

#include "tests/support/AddressLimit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

// Outcome of one qscript run. The status stays -1 when popen fails or the child did not exit
// normally. Otherwise it is the exit code. out is what the child wrote to standard output, and err
// is the text of the err file that its standard error was sent to.
struct Result {
    int status = -1;
    std::string out, err;
};

// Copies the whole file through rdbuf. A file that cannot be opened gives an empty string, so a
// missing err file shows up as a failed comparison rather than a crash.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs text as F.pas with QUILLO_SCRIPT_MEMORY_MB=memoryMB (unset when empty)
// under a 1 GB address space.
Result qscript(const std::string& text, const std::string& memoryMB, const std::string& options = "")
{
    // The process id and the test name go into the directory name, so parallel test processes and
    // successive cases do not share a script or an err file. The directory is made fresh on each
    // call and removed at the end.
    const auto dir =
        std::filesystem::temp_directory_path() / ("qscript_memory_" + std::to_string(::getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    // The script is always named F.pas, which is why every expected position starts with "F.pas(".
    std::ofstream(dir / "F.pas") << text;
    // An empty memoryMB unsets the variable, so a value inherited from the caller's environment
    // cannot change the default case. Otherwise the value is exported in single quotes; for
    // example, "16" gives QUILLO_SCRIPT_MEMORY_MB='16'.
    const std::string env =
        memoryMB.empty() ? "unset QUILLO_SCRIPT_MEMORY_MB; " : "export QUILLO_SCRIPT_MEMORY_MB='" + memoryMB + "'; ";
    // The address-space prefix goes before exec, and exec replaces the shell, so the status pclose
    // sees is qscript's own. options come before the file name, for example "--timeout 1 F.pas".
    // Standard error goes to err and standard output into the pipe.
    const std::string cmd = "cd '" + dir.string() + "' && " + env + quillo::test::addressLimit(1048576) + "exec '" QSCRIPT_PATH "' " +
                            options + " F.pas 2>err";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    // Reads until fread returns 0 and appends only the n bytes actually read, so output of any
    // length and binary bytes are kept.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    // pclose waits for the child, so err is read only after qscript has finished writing it.
    const int status = pclose(p);
    // A run ended by a signal, such as a crash against the address-space cap, gives -1. That can
    // never equal the 0, 1, 2 or 3 the tests expect.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readAll(dir / "err");
    std::filesystem::remove_all(dir);
    return r;
}

// The full runtime message for a limit of "16". The tests look for it after the position prefix.
const std::string kOver16 = "Runtime error: Out of memory: the script reached its memory limit of 16 MB\n";

} // namespace

// Each case grows memory a different way. Every case must end with status 2 and with the row and
// column of the statement that was running. In "doubling", for example, row 6 is "    s := s +
// s;", and column 5 is where the assignment starts.
TEST(MemoryLimit, EveryWayOfAllocatingEndsAtTheLimitWhereTheScriptIs)
{
    struct Case {
        const char* name;
        std::string text;
        std::string placed; // the error line before its text
    };
    const Case cases[] = {
        {"doubling", "program P;\nvar s: string;\nbegin\n  s := 'x';\n  while True do\n    s := s + s;\nend.\n",
         "F.pas(6,5) "},
        {"appending",
         "program P;\nvar s, t: string;\nbegin\n  t := StringOfChar('y', 100000);\n  while True do\n    s := s + "
         "t;\nend.\n",
         "F.pas(6,5) "},
        {"SetLength of an array",
         "program P;\nvar a: array of Int64;\nbegin\n  SetLength(a, 10);\n  SetLength(a, 5000000);\nend.\n",
         "F.pas(5,3) "},
        {"SetLength of a string", "program P;\nvar s: string;\nbegin\n  SetLength(s, 100000000);\nend.\n",
         "F.pas(4,3) "},
        {"StringOfChar", "program P;\nvar s: string;\nbegin\n  s := StringOfChar('x', 200000000000);\nend.\n",
         "F.pas(4,3) "},
        {"IntToHex", "program P;\nvar s: string;\nbegin\n  s := IntToHex(1, 2000000000);\nend.\n", "F.pas(4,3) "},
        {"StringReplace",
         "program P;\nvar s, big: string;\nbegin\n  big := StringOfChar('b', 1000000);\n"
         "  s := StringReplace(StringOfChar('a', 1000), 'a', big, [rfReplaceAll]);\nend.\n",
         "F.pas(5,3) "},
        {"Format",
         "program P;\nvar s, f: string;\n  i: Integer;\nbegin\n  f := '';\n  for i := 1 to 2000 do\n"
         "    f := f + '%0:65535d';\n  s := Format(f, [1]);\nend.\n",
         "F.pas(8,3) "},
        {"TStringList",
         "program P;\nvar l: TStringList;\n  s: string;\nbegin\n  s := StringOfChar('z', 1000);\n"
         "  l := TStringList.Create;\n  while True do\n    l.Add(s);\nend.\n",
         "F.pas(8,5) "},
        {"TStringList.Text",
         "program P;\nvar l: TStringList;\n  s: string;\nbegin\n  s := StringOfChar(#10, 1000000);\n"
         "  l := TStringList.Create;\n  l.Text := s;\nend.\n",
         "F.pas(7,3) "},
        {"records in an array",
         "program P;\ntype R = record a, b: string; end;\nvar rs: array of R;\n  i: Integer;\nbegin\n"
         "  i := 0;\n  while True do begin\n    SetLength(rs, i + 1);\n    rs[i].a := StringOfChar('r', 1000);\n"
         "    i := i + 1;\n  end;\nend.\n",
         "F.pas(8,5) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = qscript(c.text, "16");
        EXPECT_EQ(r.status, 2) << r.err;
        // Everything before "Runtime" must equal the expected position. If "Runtime" is absent,
        // find gives npos, substr keeps the whole of err, and the comparison fails while showing
        // it.
        EXPECT_EQ(r.err.substr(0, r.err.find("Runtime")), c.placed) << r.err;
        EXPECT_NE(r.err.find(kOver16), std::string::npos) << r.err;
    }
}

// Each of the three rounds catches the error, and E.Message carries the text without the "Runtime
// error:" prefix or a position. The final 12,000,000-character string fits under 16 MB only if the
// memory of the failed rounds was given back.
TEST(MemoryLimit, AScriptThatCatchesTheErrorGoesOnWithItsMemoryBack)
{
    const Result r = qscript("program P;\nvar s: string;\n  i: Integer;\nbegin\n  for i := 1 to 3 do begin\n"
                             "    s := 'x';\n    try\n      while True do s := s + s;\n    except\n"
                             "      on E: Exception do Writeln(E.Message);\n    end;\n  end;\n  s := '';\n"
                             "  s := StringOfChar('k', 12000000);\n  Writeln(IntToStr(Length(s)));\nend.\n",
                             "16");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string line = "Out of memory: the script reached its memory limit of 16 MB\n";
    EXPECT_EQ(r.out, line + line + line + "12000000\n");
}

// Each round builds t as 1,000,000 characters doubled twice, giving 4,000,000, which is the length
// printed at the end. Status 0 shows that freed strings and lists no longer count toward the
// limit.
TEST(MemoryLimit, MemoryGivenBackIsNotCountedAgain)
{
    // 10 MB at a time, 1 GB in all, under a limit of 16 MB.
    const Result r = qscript("program P;\nvar s, t: string;\n  l: TStringList;\n  i: Integer;\nbegin\n"
                             "  for i := 1 to 100 do begin\n    s := StringOfChar('x', 1000000);\n    t := s + s;\n"
                             "    t := t + t;\n    l := TStringList.Create;\n    l.Text := t;\n    l.Add(s);\n"
                             "    l.Delete(0);\n    l.Free;\n  end;\n  Writeln(IntToStr(Length(t)));\nend.\n",
                             "16");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4000000\n");
}

// With the variable unset, 1,100,000,000 characters is more than 1024 MB, counted either as 1024 ×
// 1,048,576 or as 1024 × 1,000,000 bytes. So the default limit stops the run with status 2.
TEST(MemoryLimit, TheDefaultAndTheSetting)
{
    const std::string doubling =
        "program P;\nvar s: string;\nbegin\n  s := 'x';\n  while True do\n    s := s + s;\nend.\n";
    // The default is 1024 MB.
    Result r = qscript("program P;\nvar s: string;\nbegin\n  s := StringOfChar('x', 1100000000);\nend.\n", "");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("the script reached its memory limit of 1024 MB"), std::string::npos) << r.err;
    r = qscript(doubling, "40");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("memory limit of 40 MB"), std::string::npos) << r.err;
    // Each value is outside the accepted form: 0 is below 1, -5 is negative, "12MB" has a suffix,
    // "lots" is not a number, and 99999999999 is above 8388608. The run still succeeds at the
    // default limit, and the only thing written to standard error is the notice.
    for (const std::string bad : {"0", "-5", "12MB", "lots", "99999999999"}) {
        SCOPED_TRACE(bad);
        r = qscript("program P;\nbegin\n  Writeln('ran');\nend.\n", bad);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "ran\n");
        EXPECT_EQ(r.err, "qscript: QUILLO_SCRIPT_MEMORY_MB=" + bad +
                             " is not a number of megabytes from 1 to 8388608; the limit stays at 1024 MB\n");
    }
}

// Each round needs about 3,000,000 plus 12,000,000 characters, which stays under 64 MB. So the
// loop is ended only by the one-second time-out, with status 3.
TEST(MemoryLimit, TheTimeoutEndsARunThatKeepsAllocating)
{
    const Result r = qscript("program P;\nvar s, t: string;\nbegin\n  while True do begin\n"
                             "    s := StringOfChar('x', 3000000);\n    t := s + s + s + s;\n  end;\nend.\n",
                             "64", "--timeout 1");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "qscript: time-out, the script did not end within 1 s\n");
}

// sub ends in 'b' and s contains only 'a', so Pos never matches and StringReplace leaves s
// unchanged. The loop never ends by itself and must be stopped by the time-out.
TEST(MemoryLimit, TheTimeoutEndsARunInLongStringSearches)
{
    // Each search takes time in proportion to the lengths, not to their product.
    const Result r = qscript("program P;\nvar s, sub: string;\n  n: Integer;\nbegin\n"
                             "  s := StringOfChar('a', 20000000);\n  sub := StringOfChar('a', 200000) + 'b';\n"
                             "  while True do begin\n    n := Pos(sub, s);\n"
                             "    s := StringReplace(s, sub, 'c', [rfReplaceAll]);\n  end;\nend.\n",
                             "64", "--timeout 1");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "qscript: time-out, the script did not end within 1 s\n");
}

// The program-level array needs 5,000,000 × 8 = 40,000,000 bytes, more than 16 MB. It fails before
// the main block runs, with status 1 and "Error:" at (1,1). The same array as a local fails only
// when Big is called, after "before" is printed, with status 2 at the call on row 9.
TEST(MemoryLimit, GlobalsAndLocalsBeyondTheLimitAreAnErrorNotACrash)
{
    // Static arrays are made when the program is loaded, when the main block
    // starts and when a routine is called.
    Result r = qscript("program P;\nvar a: array[1..5000000] of Int64;\nbegin\n  a[1] := 1;\nend.\n", "16");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "F.pas(1,1) Error: Out of memory: the script reached its memory limit of 16 MB\n");
    r = qscript("program P;\nprocedure Big;\nvar a: array[1..5000000] of Int64;\nbegin\n  a[1] := 1;\nend;\n"
                "begin\n  Writeln('before');\n  Big;\nend.\n",
                "16");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "before\n");
    EXPECT_EQ(r.err, "F.pas(9,3) " + kOver16);
}
