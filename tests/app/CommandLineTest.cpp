// The command line of the main program: switches, values and their order.
#include "CommandLine.h"
#include "Session.h"

#include <gtest/gtest.h>

using namespace quillo;

namespace {

// ParseCommandLine reads the global CommandLineArguments, so it is set first.
void parse(const QStringList& args)
{
    CommandLineArguments = args;
    ParseCommandLine();
}

// Clears what ParseCommandLine leaves as it was; the login, the password and the script it clears
// itself.
void reset()
{
    CmdExecInIE = 0;
    CmdAutoClose = false;
    CmdParams = {};
}

TEST(CommandLine, SwitchesAndTheirValues)
{
    struct Case {
        QStringList args;
        QString user, password, script;
        int execInIE;
        bool autoClose;
    };
    // Switches match case-insensitively but only as whole arguments; the login is upper-cased and
    // values are trimmed; /EXEC compares its value case-insensitively with "ie", and /AUTOCLOSE is
    // true only for "True".
    const Case cases[] = {
        {{"/login", "alice", "/password", "secret1"}, "ALICE", "secret1", "", 0, false},
        {{"/LOGIN", "bob", "/PassWord", "  Mixed Case  "}, "BOB", "Mixed Case", "", 0, false},
        {{"/SCRIPT", "/sub/Login.nbs"}, "", "", "/sub/Login.nbs", 0, false},
        {{"/EXEC", "ie"}, "", "", "", 1, false},
        {{"/EXEC", "IE", "/EXEC", "chrome"}, "", "", "", 0, false}, // the last one wins
        {{"/AUTOCLOSE", "True"}, "", "", "", 0, true},
        {{"/AUTOCLOSE", "yes"}, "", "", "", 0, false},
        {{"/LOGIN"}, "", "", "", 0, false},                                     // no value: empty
        {{"/LOGIN", "/PASSWORD", "pw123"}, "/PASSWORD", "pw123", "", 0, false}, // a value is tested as a switch too
        {{"--headless", "other", "/login", "carol"}, "CAROL", "", "", 0, false},
        {{"/LOGINX", "x", "LOGIN", "y"}, "", "", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        reset();
        parse(c.args);
        EXPECT_EQ(CurrentUser, c.user);
        EXPECT_EQ(CurrentPassword, c.password);
        EXPECT_EQ(CmdScript, c.script);
        EXPECT_EQ(CmdExecInIE, c.execInIE);
        EXPECT_EQ(CmdAutoClose, c.autoClose);
    }
}

// After a run with values, an empty run must leave the login, the password and the script empty.
TEST(CommandLine, ParseClearsTheLoginAndTheScriptFirst)
{
    parse({"/LOGIN", "alice", "/PASSWORD", "secret1", "/SCRIPT", "a.nbs"});
    parse({});
    EXPECT_EQ(CurrentUser, "");
    EXPECT_EQ(CurrentPassword, "");
    EXPECT_EQ(CmdScript, "");
}

// /PARAM1 to /PARAM10 are kept, trimmed and in any letter case; a repeated /PARAM1 keeps "b", the
// last one; /PARAM11 is ignored, and indexes 0, 2 and 11 read back empty.
TEST(CommandLine, TenParametersTrimmedAndReadBackByIndex)
{
    reset();
    parse({"/PARAM3", "  two words  ", "/param10", "ten", "/PARAM1", "a", "/PARAM1", "b", "/PARAM11", "no"});
    EXPECT_EQ(GetArrayParam(3), "two words");
    EXPECT_EQ(GetArrayParam(10), "ten");
    EXPECT_EQ(GetArrayParam(1), "b");
    EXPECT_EQ(GetArrayParam(2), "");
    EXPECT_EQ(GetArrayParam(0), "");
    EXPECT_EQ(GetArrayParam(11), "");
}

} // namespace
