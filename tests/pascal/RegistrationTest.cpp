// Host routines registered by declaration text, as the script host registers its library.

#include "tests/pascal/EngineHarness.h"

#include <gtest/gtest.h>

#include <fstream>

using testing_pascal::Harness;

namespace {

// One declaration per non-empty line of the data file. A file that cannot be opened gives an empty
// list.
std::vector<std::string> hostDeclarations()
{
    std::ifstream in(QUILLO_PASCAL_TEST_DATA "/host_declarations.txt");
    std::vector<std::string> decls;
    std::string l;
    while (std::getline(in, l))
        if (!l.empty())
            decls.push_back(l);
    return decls;
}

// Registers every declaration; each native records its name and arguments.
struct Library {
    std::vector<std::string> calls;
    // Registers each declaration with its own native; d is captured by value, so each native keeps
    // its own text. Each call logs the routine's name followed by every argument as a string,
    // joined by '|'.
    void registerAll(pascal::Engine& e)
    {
        for (const std::string& d : hostDeclarations()) {
            e.AddFunction(
                [this, d](pascal::NativeCall& c) {
                    // The name is the text after the first space, up to the first of '(', ':', ';'
                    // or ' '. For example, "function Pos(s: string): Integer;" gives "Pos".
                    std::string name = d.substr(d.find(' ') + 1);
                    name = name.substr(0, name.find_first_of("(:; "));
                    std::string line = name;
                    for (int i = 0; i < c.count(); ++i) {
                        line += '|';
                        line.append(c.str(i));
                    }
                    calls.push_back(line);
                },
                d);
        }
    }
};

} // namespace

TEST(Registration, AllHostDeclarationsParseAsWritten)
{
    auto decls = hostDeclarations();
    // Fixes the exact count and two line endings: entry 59 ends without a semicolon and entry 64
    // with a blank, so the parser must accept both forms.
    ASSERT_EQ(decls.size(), 90u);
    // the texts include one without final semicolon and one with a trailing blank
    EXPECT_EQ(decls[59].back(), 'g');
    EXPECT_EQ(decls[64].back(), ' ');
    Harness h;
    Library lib;
    h.registerMore = [&](pascal::Engine& e) { lib.registerAll(e); };
    // Compiling an empty program succeeds only if all 90 declarations were accepted at
    // registration.
    ASSERT_TRUE(h.compile("program P;\nbegin\nend.")) << h.firstMessage();
}

TEST(Registration, ScriptsCallTheLibraryWithItsParameterLists)
{
    Harness h;
    Library lib;
    h.registerMore = [&](pascal::Engine& e) { lib.registerAll(e); };
    ASSERT_TRUE(h.run(R"(program P;
var dir: string; ok: Boolean; n: Integer;
begin
  GoHome;
  Navigate('http://127.0.0.1/');
  ok := Fill('user', 'bob') and FillLogin('pw', 'secret');
  ClickButton('Login');
  dir := '/tmp';
  if SelectDirectory('Pick', 'root', dir) then Writeln('selected');
  n := PosEx('b', 'abcb', 3);
  Writeln(GetCurrentDir + MidStr('abc', 2, 1));
  QuilloScriptEnd;
end.)")) << h.firstMessage()
         << h.engine.ExecError().text;
    // Writeln appears here because the host's own Writeln takes the place of the standard one.
    std::vector<std::string> expected = {"GoHome",
                                         "Navigate|http://127.0.0.1/",
                                         "Fill|user|bob",
                                         "FillLogin|pw|secret",
                                         "ClickButton|Login",
                                         "SelectDirectory|Pick|root|/tmp",
                                         "PosEx",
                                         "GetCurrentDir",
                                         "MidStr",
                                         "Writeln",
                                         "QuilloScriptEnd"};
    ASSERT_EQ(lib.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Entries without '|' are compared only as a prefix, so their arguments are not checked.
        // PosEx, for example, is called with a number among its arguments.
        if (expected[i].find('|') == std::string::npos)
            EXPECT_EQ(lib.calls[i].substr(0, expected[i].size()), expected[i]);
        else
            EXPECT_EQ(lib.calls[i], expected[i]);
    }
}

TEST(Registration, AnotherParameterListFailsToCompile)
{
    struct Case {
        const char* call;
        const char* message;
    };
    // Wrong argument count, wrong type, and a literal passed where a declaration asks for a
    // variable, each with its compiler message.
    const Case cases[] = {
        {"ClickButton('a', 'b');", "Too many actual parameters"},
        {"ClickButton;", "Not enough actual parameters"},
        {"Sleep('xy');", "Incompatible types: 'Integer' and 'string'"},
        {"Readfl('literal');", "Variable required"},
        {"InsertDomainToURLS('d', 5);", "Variable required"},
        {"GetTableCell(1, 2);", "Not enough actual parameters"},
    };
    for (const Case& c : cases) {
        Harness h;
        Library lib;
        h.registerMore = [&](pascal::Engine& e) { lib.registerAll(e); };
        EXPECT_FALSE(h.compile(std::string("program P;\nbegin\n  ") + c.call + "\nend.")) << c.call;
        EXPECT_EQ(h.firstMessage(), c.message) << c.call;
    }
}

TEST(Registration, HostDeclarationHidesTheStandardRoutine)
{
    Harness h;
    // Before anything is registered, the standard TrimRight removes the trailing blanks.
    EXPECT_TRUE(h.run("program P;\nbegin\n  Writeln('[' + TrimRight('ab  ') + ']');\nend."));
    EXPECT_EQ(h.out, "[ab]\n");
    // registerMore takes effect at the next compile. The host TrimRight returns its argument
    // unchanged after "host:", and the host Pos returns the length of its one argument, 3 for
    // 'abc'.
    h.registerMore = [](pascal::Engine& e) {
        e.AddFunction([](pascal::NativeCall& c) { c.returnStr("host:" + c.str(0)); },
                      "function TrimRight(const S: string): string;");
        e.AddFunction([](pascal::NativeCall& c) { c.returnInteger(c.str(0).size()); },
                      "function Pos(s: string): Integer;");
    };
    EXPECT_TRUE(h.run("program P;\nbegin\n  Writeln(TrimRight('ab  ') + IntToStr(Pos('abc')));\nend."));
    EXPECT_EQ(h.out, "host:ab  3\n");
    // the standard two-argument Pos is hidden: the script compiles only against the host's
    EXPECT_FALSE(h.compile("program P;\nbegin\n  Writeln(IntToStr(Pos('a', 'abc')));\nend."));
    EXPECT_EQ(h.firstMessage(), "Too many actual parameters");
}
