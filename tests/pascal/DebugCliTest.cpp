// qscript --debug driven through a pipe, as a terminal user or the editor would.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Holds the output of one debug run, with stderr merged in, and the exit code. The status stays -1
// if the pipe cannot be opened or qscript does not exit normally.
struct Session {
    std::string out;
    int status = -1;
};

// Writes the files into a fresh folder and pipes the commands into qscript --debug main.pas.
Session debugSession(const std::vector<std::pair<std::string, std::string>>& files, const std::string& commands)
{
    // Each test gets its own folder, named after the test and emptied first, so tests do not see
    // each other's files.
    fs::path dir = fs::temp_directory_path() /
                   ("qscript_debug_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, text] : files)
        std::ofstream(dir / name) << text;
    std::ofstream(dir / "commands") << commands;
    // The commands reach qscript on standard input, and 2>&1 keeps errors in the same stream and
    // order as normal output. QSCRIPT_PATH is a string literal joined into the command text.
    std::string cmd = "cd '" + dir.string() + "' && cat commands | '" QSCRIPT_PATH "' --debug main.pas 2>&1";
    Session s;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        s.out.append(buf, n);
    int rc = pclose(p);
    s.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return s;
}

// The trailing numbers are the source rows that the expected "file:row:col" positions refer to.
const char* kMain = "program Demo;\n"                            // 1
                    "var Total: Integer; Name: string;\n"        // 2
                    "{$I util.inc}\n"                            // 3
                    "begin\n"                                    // 4
                    "  Total := 0; Name := '';\n"                // 5
                    "  Total := Twice(4);\n"                     // 6
                    "  Name := 'done';\n"                        // 7
                    "  Writeln(Name + ' ' + IntToStr(Total));\n" // 8
                    "end.\n";                                    // 9
const char* kUtil = "function Twice(n: Integer): Integer;\n"     // 1
                    "var k: Integer;\n"                          // 2
                    "begin\n"                                    // 3
                    "  k := n + n;\n"                            // 4
                    "  Result := k;\n"                           // 5
                    "end;\n";                                    // 6

TEST(QscriptDebug, StepsPrintsAndStopsAtBreakpointsInIncludes)
{
    // Trace: the run starts paused at the first statement, main.pas:5. next reaches row 6, and
    // step enters Twice at util.inc:4, where k is still 0. continue stops at the row 7 breakpoint
    // with Total = Twice(4) = 8 but Name still ''. next runs row 7, so Name becomes 'done'. The
    // last continue prints "done 8" and the program ends.
    Session s =
        debugSession({{"main.pas", kMain}, {"util.inc", kUtil}},
                     "print Name\nnext\nstep\nlocals\nbreak 7\ncontinue\nprint Total\nprint Name\nnext\nprint Name\n"
                     "print Nope\ncontinue\n");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.out, "stopped at main.pas:5:3\n"
                     "Name = ''\n"
                     "stopped at main.pas:6:3\n"
                     "stopped at util.inc:4:3\n"
                     "Result = 0\nn = 4\nk = 0\n"
                     "breakpoint at main.pas:7\n"
                     "stopped at main.pas:7:3\n"
                     "breakpoint main.pas:7\n"
                     "Total = 8\n"
                     "Name = ''\n"
                     "stopped at main.pas:8:3\n"
                     "Name = 'done'\n"
                     "no variable 'Nope'\n"
                     "done 8\n"
                     "program ended\n");
}

TEST(QscriptDebug, BreakpointInAnIncludeFileAndQuit)
{
    // quit ends the session at once with status 0 and without "program ended". k is 8 because row
    // 4 has run by the time row 5 is reached.
    Session s = debugSession({{"main.pas", kMain}, {"util.inc", kUtil}}, "break util.inc:5\ncontinue\nprint k\nquit\n");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.out, "stopped at main.pas:5:3\n"
                     "breakpoint at util.inc:5\n"
                     "stopped at util.inc:5:3\n"
                     "breakpoint util.inc:5\n"
                     "k = 8\n");
}

TEST(QscriptDebug, ErrorsOfTheScriptAndOfCommands)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* commands;
        int status;
        const char* out;
    };
    // A missing include fails before any pause with status 1. A runtime error exits with status 2
    // after the first pause. Malformed or unknown commands only print a message and the session
    // goes on. Input that ends while paused stops the program without running it to the end.
    const Case cases[] = {
        {"missing include", {{"main.pas", kMain}}, "", 1, "main.pas(3,1) Error: Include file not found: 'util.inc'\n"},
        {"runtime error",
         {{"main.pas", "program P;\nvar z: Integer;\nbegin\n  z := 0;\n  z := 5 div z;\nend.\n"}},
         "continue\n",
         2,
         "stopped at main.pas:4:3\nmain.pas(5,3) Runtime error: Division by zero\n"},
        {"bad commands",
         {{"main.pas", "program P;\nbegin\n  Writeln('x');\nend.\n"}},
         "break x\nfly\nprint\ncontinue\n",
         0,
         "stopped at main.pas:3:3\nusage: break [FILE:]ROW\n"
         "unknown command 'fly' (break, clear, step, next, continue, print, locals, globals, quit)\n"
         "usage: print NAME\nx\nprogram ended\n"},
        {"end of input stops",
         {{"main.pas", "program P;\nbegin\n  Writeln('x');\nend.\n"}},
         "",
         0,
         "stopped at main.pas:3:3\n"},
    };
    for (const auto& c : cases) {
        Session s = debugSession(c.files, c.commands);
        EXPECT_EQ(s.status, c.status) << c.name;
        EXPECT_EQ(s.out, c.out) << c.name;
    }
}

} // namespace
