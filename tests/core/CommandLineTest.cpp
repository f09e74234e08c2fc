// The command line of the main program: switches, values and their order.
#include "core/CommandLine.h"
#include "core/Session.h"

#include <gtest/gtest.h>

using namespace quillo;

namespace {

// ParseCommandLine reads the global CommandLineArguments, so the list is stored there first.
void parse(const QStringList& args)
{
    CommandLineArguments = args;
    ParseCommandLine();
}

// Clears the fields that ParseCommandLine itself does not clear; the login, password and script
// are cleared by the parse, as the next test shows.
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
    // Switch names match in any case. The user name is upper-cased and the password is trimmed.
    // /EXEC gives 1 only for IE, and a later /EXEC chrome sets it back to 0. /AUTOCLOSE is set
    // only by "True", not "yes". In {"/LOGIN", "/PASSWORD", "pw123"}, the word after /LOGIN
    // becomes the user and is also read as a switch, so pw123 is the password. Unknown words are
    // skipped, and /LOGINX or LOGIN without a slash match nothing.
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

TEST(CommandLine, ParseClearsTheLoginAndTheScriptFirst)
{
    // A second parse with no arguments must leave the earlier login, password and script empty.
    parse({"/LOGIN", "alice", "/PASSWORD", "secret1", "/SCRIPT", "a.nbs"});
    parse({});
    EXPECT_EQ(CurrentUser, "");
    EXPECT_EQ(CurrentPassword, "");
    EXPECT_EQ(CmdScript, "");
}

TEST(CommandLine, TenParametersTrimmedAndReadBackByIndex)
{
    reset();
    // /PARAM1 to /PARAM10 match in any case, their values are trimmed, and the last one given
    // wins. /PARAM11 is ignored, and indexes 0 and 11 read back as empty.
    parse({"/PARAM3", "  two words  ", "/param10", "ten", "/PARAM1", "a", "/PARAM1", "b", "/PARAM11", "no"});
    EXPECT_EQ(GetArrayParam(3), "two words");
    EXPECT_EQ(GetArrayParam(10), "ten");
    EXPECT_EQ(GetArrayParam(1), "b");
    EXPECT_EQ(GetArrayParam(2), "");
    EXPECT_EQ(GetArrayParam(0), "");
    EXPECT_EQ(GetArrayParam(11), "");
}

TEST(CommandLine, LongOptionsAreReadAsTheSwitchesTheySpell)
{
    struct Case {
        QStringList args;
        QStringList read; // the arguments as read
        QString error;    // or the one-line error
    };
    // Long options become the switches they spell. --password=pw=1 splits at the first "=" only,
    // --exec-ie becomes /EXEC IE, and --autoclose becomes /AUTOCLOSE TRUE. --headless, --timeout
    // and --password-stdin pass unchanged, with --timeout=7 split into two words. A lone "--" is
    // dropped, and the words after it are kept as they stand. The error cases cover unknown and
    // abbreviated names, single-dash options, a value on a flag and a missing value.
    const Case cases[] = {
        {{"--login", "alice", "--password=pw=1"}, {"/LOGIN", "alice", "/PASSWORD", "pw=1"}, ""},
        {{"--script", "sub/a.nbs", "--exec-ie", "--autoclose"},
         {"/SCRIPT", "sub/a.nbs", "/EXEC", "IE", "/AUTOCLOSE", "TRUE"},
         ""},
        {{"--exec=chrome", "--param3", "  two  ", "--param10=-5"},
         {"/EXEC", "chrome", "/PARAM3", "  two  ", "/PARAM10", "-5"},
         ""},
        {{"--headless", "--timeout", "5", "--password-stdin"},
         {"--headless", "--timeout", "5", "--password-stdin"},
         ""},
        {{"--timeout=7"}, {"--timeout", "7"}, ""},
        {{"/login", "bob", "/PARAM1", "--not-an-option"}, {"/login", "bob", "/PARAM1", "--not-an-option"}, ""},
        {{"stray", "-", "--", "--bogus", "-x"}, {"stray", "-", "--bogus", "-x"}, ""},
        {{"--headless", "--bogus"}, {}, "unrecognized option '--bogus'"},
        {{"--bogus=1"}, {}, "unrecognized option '--bogus'"},
        {{"--log", "alice"}, {}, "unrecognized option '--log'"}, // no abbreviations
        {{"-x"}, {}, "unrecognized option '-x'"},
        {{"/SCRIPT", "a.nbs", "-platform", "xcb"}, {}, "unrecognized option '-platform'"},
        {{"--exec-ie=no"}, {}, "option '--exec-ie' doesn't allow an argument"},
        {{"--headless=yes"}, {}, "option '--headless' doesn't allow an argument"},
        {{"--login"}, {}, "option '--login' requires an argument"},
        {{"--param11", "x"}, {}, "unrecognized option '--param11'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The arguments are compared only when no error is expected; no case may ask for help or
        // the version.
        const CommandLineRead read = ReadCommandLine(c.args, QuilloOptions());
        EXPECT_EQ(read.error, c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(read.arguments, c.read);
        }
        EXPECT_FALSE(read.help);
        EXPECT_FALSE(read.version);
    }
}

TEST(CommandLine, HelpAndVersionAreAskedForAnywhere)
{
    // --help and -h are seen even after other options.
    for (const QStringList& args : {QStringList {"--help"}, QStringList {"--headless", "-h"}})
        EXPECT_TRUE(ReadCommandLine(args, QuilloOptions()).help);
    const CommandLineRead read = ReadCommandLine({"--login", "x", "--version"}, QuilloOptions());
    EXPECT_TRUE(read.version);
    EXPECT_FALSE(read.help);
}

TEST(CommandLine, LongOptionsFillTheSessionAsTheSwitchesDo)
{
    // Both spellings must fill the session alike: the user upper-cased, the password and the
    // parameters trimmed, and /EXEC IE giving 1.
    const QStringList longForm = {"--login",   "alice",       "--password", " pw1 ", "--script",  "sub/a.nbs",
                                  "--exec-ie", "--autoclose", "--param2",   " v w ", "--param10", "ten"};
    const QStringList switches = {"/LOGIN", "alice",      "/PASSWORD", " pw1 ",   "/SCRIPT", "sub/a.nbs", "/EXEC",
                                  "IE",     "/AUTOCLOSE", "TRUE",      "/PARAM2", " v w ",   "/PARAM10",  "ten"};
    for (const QStringList& args : {longForm, switches}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        reset();
        const CommandLineRead read = ReadCommandLine(args, QuilloOptions());
        ASSERT_EQ(read.error, "");
        parse(read.arguments);
        EXPECT_EQ(CurrentUser, "ALICE");
        EXPECT_EQ(CurrentPassword, "pw1");
        EXPECT_EQ(CmdScript, "sub/a.nbs");
        EXPECT_EQ(CmdExecInIE, 1);
        EXPECT_TRUE(CmdAutoClose);
        EXPECT_EQ(GetArrayParam(2), "v w");
        EXPECT_EQ(GetArrayParam(10), "ten");
    }
}

TEST(CommandLine, OptionsEndAtTheFirstWordWhenAFileTakesTheRest)
{
    const QList<CommandOption> options = {{"batch", "", "batch use", "//B"}, {"interactive", "", "", "//I"}};
    struct Case {
        QStringList args, read;
        QString error;
    };
    const Case cases[] = {
        {{"--batch", "f.vbs", "--x", "//I"}, {"//B", "f.vbs", "--x", "//I"}, ""},
        {{"//i", "--interactive", "f.js", "a"}, {"//i", "//I", "f.js", "a"}, ""},
        {{"--", "-f.vbs", "--help"}, {"-f.vbs", "--help"}, ""},
        {{"--bogus", "f.vbs"}, {}, "unrecognized option '--bogus'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // With the third argument true, options are read up to the first plain word, and
        // everything after it, such as "--x" and "//I", is kept as it is. "//i" before the file is
        // kept as written, --interactive becomes "//I", and "--" ends the options and is dropped.
        const CommandLineRead read = ReadCommandLine(c.args, options, true);
        EXPECT_EQ(read.error, c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(read.arguments, c.read);
        }
        EXPECT_FALSE(read.help);
    }
}

} // namespace
