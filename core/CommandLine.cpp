#include "core/CommandLine.h"

#include "platform/SecretInput.h"
#include "core/Session.h"

#include <QRegularExpression>

#include <optional>

namespace quillo {

namespace {

// The password of --password-file or --password-stdin.
std::optional<QString> optionPassword;

// The switches and options that take the next argument as their value.
bool takesValue(const QString& arg)
{
    static const QRegularExpression switches(
        QStringLiteral("^(/(LOGIN|PASSWORD|SCRIPT|EXEC|AUTOCLOSE|PARAM([1-9]|10))|--timeout)$"),
        QRegularExpression::CaseInsensitiveOption);
    return switches.match(arg).hasMatch();
}

const CommandOption* findOption(const QList<CommandOption>& options, QStringView name)
{
    for (const CommandOption& o : options)
        if (o.name == name)
            return &o;
    return nullptr;
}

const CommandOption* switchOf(const QList<CommandOption>& options, const QString& arg)
{
    for (const CommandOption& o : options)
        if (!o.slash.isEmpty() && arg.compare(o.slash, Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

// A switch followed by its value ("/LOGIN NAME"), not one standing alone ("//B").
bool switchTakesValue(const CommandOption& o)
{
    return !o.value.isEmpty() || !o.implied.isEmpty();
}

// Appends one help block: the option and its value, then the text beside it
// (below it when the option is long), wrapped at 79 columns.
void appendHelp(QString& out, const QString& option, const QString& text)
{
    constexpr qsizetype column = 26, width = 79;
    QString line = QStringLiteral("  ") + option;
    if (line.size() + 2 > column) {
        out += line + QLatin1Char('\n');
        line.clear();
    }
    line = line.leftJustified(column);
    bool first = true;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!first && line.size() + 1 + word.size() > width) {
            out += line + QLatin1Char('\n');
            line = QString(column, QLatin1Char(' '));
            first = true;
        }
        line += (first ? QString() : QStringLiteral(" ")) + word;
        first = false;
    }
    out += line + QLatin1Char('\n');
}

} // namespace

CommandLineRead ReadCommandLine(const QStringList& args, const QList<CommandOption>& options, bool firstWordEnds)
{
    CommandLineRead read;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (optionsEnded) {
            read.arguments << a;
        } else if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            read.help = true;
        } else if (a == QLatin1String("--version")) {
            read.version = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            const qsizetype equals = a.indexOf(QLatin1Char('='));
            const QStringView name = QStringView(a).mid(2, equals < 0 ? -1 : equals - 2);
            const CommandOption* o = findOption(options, name);
            if (!o) {
                read.error = QStringLiteral("unrecognized option '%1'").arg(a.left(equals < 0 ? a.size() : equals));
                return read;
            }
            QString value = o->implied;
            if (o->value.isEmpty() && equals >= 0) {
                read.error = QStringLiteral("option '--%1' doesn't allow an argument").arg(o->name);
                return read;
            }
            if (!o->value.isEmpty()) {
                if (equals < 0 && i + 1 >= args.size()) {
                    read.error = QStringLiteral("option '--%1' requires an argument").arg(o->name);
                    return read;
                }
                value = equals >= 0 ? a.mid(equals + 1) : args.at(++i);
            }
            read.arguments << (o->slash.isEmpty() ? QStringLiteral("--") + o->name : o->slash);
            if (switchTakesValue(*o))
                read.arguments << value;
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            read.error = QStringLiteral("unrecognized option '%1'").arg(a);
            return read;
        } else if (const CommandOption* o = switchOf(options, a)) {
            // The switch and its value as they stand: ParseCommandLine reads them.
            read.arguments << a;
            if (switchTakesValue(*o) && i + 1 < args.size())
                read.arguments << args.at(++i);
        } else {
            read.arguments << a;
            optionsEnded = firstWordEnds;
        }
    }
    return read;
}

QString OptionsHelp(const QList<CommandOption>& options)
{
    QString out;
    for (const CommandOption& o : options) {
        if (o.help.isEmpty())
            continue;
        appendHelp(out, QStringLiteral("--") + o.name + (o.value.isEmpty() ? QString() : QLatin1Char(' ') + o.value),
                   o.help);
    }
    appendHelp(out, QStringLiteral("-h, --help"), QStringLiteral("print this help and end"));
    appendHelp(out, QStringLiteral("--version"), QStringLiteral("print the version and end"));
    return out;
}

const QList<CommandOption>& QuilloOptions()
{
    static const QList<CommandOption> options = [] {
        QList<CommandOption> o = {
            {"headless", "",
             "run without windows: the output pane goes to standard output and messages are "
             "printed and answered with their default (also when there is no display)"},
            {"login", "NAME", "log in as NAME", "/LOGIN"},
            {"password", "PW", "the password; every local user can read it in the process list", "/PASSWORD"},
            {"password-file", "FILE", "the password is the first line of FILE, a file of yours of mode 0600 or 0400"},
            {"password-stdin", "", "the password is the first line of standard input"},
            {"script", "FILE", "run FILE of the user's script tree (a name or a path below the user's folder)",
             "/SCRIPT"},
            {"exec", "WHERE", "IE: the script drives a stand-alone Chromium; anything else: the embedded browser",
             "/EXEC"},
            {"exec-ie", "", "the same as --exec IE", "/EXEC", "IE"},
            {"browser-url", "URL",
             "with --exec IE: drive the Chromium already running with this DevTools endpoint "
             "(http://host:port or ws://host:port/devtools/browser/...) instead of starting one"},
            {"autoclose", "", "end the program once the script has ended", "/AUTOCLOSE", "TRUE"},
            {"param1", "VALUE",
             "a value the script reads with GetArrayParam(1); --param2 VALUE .. --param10 VALUE "
             "likewise",
             "/PARAM1"},
        };
        for (int n = 2; n <= 10; ++n)
            o.append({QStringLiteral("param%1").arg(n), "VALUE", "", QStringLiteral("/PARAM%1").arg(n)});
        o.append({{"timeout", "S", "end an unattended run that has not ended after S seconds (default 300)"},
                  {"report", "FILE",
                   "with --headless: write a report of the run to FILE, JUnit XML when its name ends "
                   "in .xml, an HTML page with pictures of the pages when it ends in .html or .htm, "
                   "JSON otherwise"},
                  {"new-context", "",
                   "with --browser-url: the run's windows open in a browser context of their own (own "
                   "cookies and storage), removed when the run ends"},
                  {"batch", "ROWS.csv",
                   "with --headless: run the script once for each row of the CSV file, its columns "
                   "PARAM1..PARAM10 giving the row's parameters, each row with a browser profile of "
                   "its own; --report then reports every row"},
                  {"jobs", "N", "with --batch: run up to N rows at once, in N processes (default 1)"},
                  {"batch-worker", "FD", ""}, // a batch's worker process (BatchWorker.h)
                  {"batch-pictures", "", ""}, // its rows take pictures for the batch's report
                  {"slice", "K/N",
                   "with --batch: run only slice K (0 to N-1) of N of the rows; --slice N takes K from "
                   "SLURM_ARRAY_TASK_ID or JOB_COMPLETION_INDEX"},
                  {"merge-reports", "OUT",
                   "merge the batch reports named after OUT (JUnit or JSON, as OUT's name says) into OUT, and end"},
                  {"add-user", "NAME",
                   "add the user NAME (5 to 10 characters) with the password of --password, "
                   "--password-file or --password-stdin, and end"},
                  {"admin", "", "with --add-user: the new user is an administrator"},
                  {"full-name", "TEXT", "with --add-user: the user's full name"},
                  {"home-page", "URL", "with --add-user: the user's home page"},
                  {"list-scripts", "USER", "print the script files of USER's tree, one a line, and end"}});
        return o;
    }();
    return options;
}

QString QuilloHelp()
{
    return QStringLiteral(
               "Usage: quillo [OPTION]...\n"
               "  or:  quillo --headless --login NAME --password-file FILE --script FILE [OPTION]...\n"
               "  or:  quillo --add-user NAME --password-file FILE [--admin] [--full-name TEXT] [--home-page URL]\n"
               "Web automation: log in, then drive the browser with scripts from your script tree,\n"
               "by hand in the main window or unattended with --headless.\n"
               "\n"
               "Options:\n") +
           OptionsHelp(QuilloOptions()) +
           QStringLiteral("\n"
                          "The switches /LOGIN, /PASSWORD, /SCRIPT, /EXEC, /AUTOCLOSE and /PARAM1 to /PARAM10\n"
                          "(in any letter case, each followed by its value) are read too: /EXEC IE is\n"
                          "--exec-ie, /AUTOCLOSE TRUE is --autoclose.\n"
                          "\n"
                          "Exit status:\n"
                          "  0   the script ended (it called QuilloScriptEnd), or the login or --add-user succeeded\n"
                          "  1   a compile error, a refused login, a missing or unreadable script file\n"
                          "  2   a runtime error\n"
                          "  3   the script did not end within the time-out\n"
                          "  4   the script cannot run (settings, not in the script tree, no browser)\n"
                          "  5   ended by SIGINT or SIGTERM\n"
                          "  64  the command line is wrong (also a CSV file of --batch that is malformed)\n"
                          "With --batch: 0 when every row ended, else the highest status of a row (a row\n"
                          "not run because the batch was ended counts as 5). --merge-reports: 0 when\n"
                          "written, 1 when a report cannot be read or merged.\n"
                          "\n"
                          "Environment:\n"
                          "  QUILLO_DATA_DIR    the data folder (users, parameters, script trees) to use\n"
                          "  QUILLO_CONFIG_DIR  the folder of the settings file QUILLO.INI\n"
                          "  QUILLO_SCRIPT_MEMORY_MB  megabytes a script run may hold (default 1024)\n"
                          "\n"
                          "Files:\n"
                          "  $XDG_DATA_HOME/quillo/Data/  an installed program's data folder for each user,\n"
                          "                               made from the installed template on first start\n"
                          "  /etc/xdg/quillo/quillo.conf  system-wide settings: \"Folder=PATH\" in its [Data]\n"
                          "                               section names a data folder shared by every user\n");
}

void ParseCommandLine()
{
    CurrentUser.clear();
    CurrentPassword.clear();
    CmdScript.clear();
    const QStringList& args = CommandLineArguments;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString sw = args[i].toUpper();
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (sw == QLatin1String("/LOGIN")) {
            CurrentUser = value.toUpper();
        } else if (sw == QLatin1String("/PASSWORD")) {
            CurrentPassword = value.trimmed();
        } else if (sw == QLatin1String("/SCRIPT")) {
            CmdScript = value;
        } else if (sw == QLatin1String("/EXEC")) {
            CmdExecInIE = value.toUpper() == QLatin1String("IE") ? 1 : 0;
        } else if (sw == QLatin1String("/AUTOCLOSE")) {
            CmdAutoClose = value.toUpper() == QLatin1String("TRUE");
        } else {
            for (int n = 1; n <= 10; ++n)
                if (sw == QStringLiteral("/PARAM%1").arg(n))
                    CmdParams[size_t(n)] = value.trimmed();
        }
    }
    if (optionPassword)
        CurrentPassword = *optionPassword;
}

bool TakePasswordOption(QStringList& args, QString& error)
{
    const QString fileOption = QStringLiteral("--password-file");
    const QString stdinOption = QStringLiteral("--password-stdin");
    std::optional<QString> file;
    int ways = 0;
    bool onCommandLine = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == fileOption) {
            if (i + 1 >= args.size()) {
                error = fileOption + QStringLiteral(" needs a file name");
                return false;
            }
            file = args.at(i + 1);
            args.remove(i, 2);
            --i;
            ++ways;
        } else if (a == stdinOption) {
            args.remove(i);
            --i;
            ++ways;
        } else if (takesValue(a)) {
            // A switch's value is never an option of its own.
            onCommandLine = onCommandLine || a.compare(QLatin1String("/PASSWORD"), Qt::CaseInsensitive) == 0;
            ++i;
        }
    }
    if (ways == 0)
        return true;
    if (ways > 1 || onCommandLine) {
        error = QStringLiteral("give the password one way only: %1, %2 or /PASSWORD").arg(fileOption, stdinOption);
        return false;
    }
    const SecretRead read = file ? ReadSecretFile(*file) : ReadSecretLine(stdin);
    if (!read.value) {
        error = read.error;
        return false;
    }
    optionPassword = read.value;
    return true;
}

std::optional<QString> OptionPassword()
{
    return optionPassword;
}

void ClearPasswordOption()
{
    optionPassword.reset();
}

QString GetArrayParam(int index)
{
    return index >= 1 && index <= 10 ? CmdParams[size_t(index)] : QString();
}

} // namespace quillo
