// The programs' command lines: GNU long options checked against each
// program's table, and the main program's switches of a start from a shell or
// a scheduler, read into the session's values.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

// One long option of a program ("--name" or "--name VALUE").
struct CommandOption {
    QString name;       // without the leading "--"
    QString value;      // the value's name in the help ("NAME"); empty for a flag
    QString help;       // what it does, one line or two for --help
    QString slash {};   // the switch it is another spelling of ("/LOGIN"), if any
    QString implied {}; // a flag's value for that switch ("IE" for --exec-ie)
};

// A command line read against a program's options.
struct CommandLineRead {
    // The arguments, with every long option that is another spelling of a
    // switch written as that switch ("--login=x" and "--login x" as "/LOGIN x",
    // "--exec-ie" as "/EXEC IE") and every other option as "--name [VALUE]".
    QStringList arguments;
    QString error; // one line, when the command line is wrong
    bool help = false;
    bool version = false;
};

// Reads args: "--name VALUE", "--name=VALUE" and flags of options; the switches
// that options name (any letter case), each with the next argument as its
// value when the option has one ("/LOGIN NAME"), else alone ("//B"); "--help"
// or "-h", "--version"; everything after "--" as it stands. Any other argument
// starting with "-" is an error. Other words stay where they are; with
// firstWordEnds the first of them ends the options (a script file, whose own
// arguments follow it).
CommandLineRead ReadCommandLine(const QStringList& args, const QList<CommandOption>& options,
                                bool firstWordEnds = false);

// The options as --help lists them, one block for each, "--help" and
// "--version" last.
QString OptionsHelp(const QList<CommandOption>& options);

// The main program's options and its --help text.
const QList<CommandOption>& QuilloOptions();
QString QuilloHelp();

// Fills CurrentUser, CurrentPassword, CmdScript, CmdExecInIE, CmdAutoClose and
// CmdParams from CommandLineArguments ("/LOGIN", "/PASSWORD", "/SCRIPT", "/EXEC",
// "/AUTOCLOSE", "/PARAM1".."/PARAM10"; switch names in any letter case, the
// value is always the next argument, the last occurrence wins).
void ParseCommandLine();

// Takes "--password-file FILE" or "--password-stdin" out of args and reads the
// password it names (SecretInput.h); ParseCommandLine then uses it as /PASSWORD
// would be, without the password standing in the process list. False, with
// error set, when the password cannot be had or is given more than one way.
bool TakePasswordOption(QStringList& args, QString& error);

// The password TakePasswordOption read, if it read one.
std::optional<QString> OptionPassword();
// Forgets it.
void ClearPasswordOption();

// CmdParams[index] for 1 to 10, else "".
QString GetArrayParam(int index);

} // namespace quillo
