/*
 * Implements the wscript command line. wscriptMain reads the raw arguments, answers help and
 * version, chooses batch or interactive use and builds the matching Qt application object.
 * runScriptHost then takes the leading options, the script file and its arguments and passes them
 * to runScriptFile. Options are read only before the file, and every argument after it goes to the
 * script unchanged. During an interactive run the Qt dialog prompts are installed globally, and
 * they are removed before wscriptMain returns.
 */
#include "activescript/WScriptHost.h"

#include "activescript/LinkedObjects.h"
#include "platform/Prompts.h"
#include "widgets/QtPrompts.h"
#include "activescript/ScriptFile.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace activescript {

namespace {

// This is the //X option form, as against the script file or --long options.
bool isOption(const QString& arg)
{
    return arg.startsWith(QLatin1String("//"));
}

// Writes text and a newline to standard error, as UTF-8.
void printError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

} // namespace

QString scriptHostUsage()
{
    return QStringLiteral("Usage: wscript [//B | //I | --batch | --interactive] FILE [ARGUMENTS...]\n"
                          "Runs a script file: .vbs as VBScript, .js and .jse as JScript.\n"
                          "The script sees WScript (Echo, Sleep, Quit, Arguments, ScriptName,\n"
                          "ScriptFullName, CreateObject), App (GetExeName, ShowMessage) and creates\n"
                          "Scripting.FileSystemObject and WScript.Shell objects.\n"
                          "\n"
                          "Options:\n"
                          "  //B, --batch        batch use (the default): WScript.Echo writes a line to\n"
                          "                      standard output; message boxes (MsgBox, Popup,\n"
                          "                      App.ShowMessage) are printed there too and take their\n"
                          "                      default answer; InputBox answers empty.\n"
                          "  //I, --interactive  interactive use: with a display, Echo and the message\n"
                          "                      boxes open dialog boxes; without a display it is the\n"
                          "                      same as //B.\n"
                          "  //T:S, --timeout S  stop the script when it has run S seconds (status 1)\n"
                          "  -h, --help          print this help and end\n"
                          "  --version           print the version and end\n"
                          "\n"
                          "Environment:\n"
                          "  QUILLO_SCRIPT_MEMORY_MB  megabytes a script may take (default 1024); beyond\n"
                          "                      them it ends with \"Out of memory\".\n"
                          "\n"
                          "Exit status:\n"
                          "  the code given to WScript.Quit, 0 when the script ends, 1 after an error\n"
                          "  (printed to standard error as FILE(line, column) description), 2 for a wrong\n"
                          "  command line.\n");
}

const QList<quillo::CommandOption>& scriptHostOptions()
{
    static const QList<quillo::CommandOption> options = {
        {"batch", "", "batch use (the default)", "//B"},
        {"interactive", "", "interactive use", "//I"},
        {"timeout", "S", "stop the script after S seconds"},
    };
    return options;
}

// Looks only at the leading // options and stops at the first argument that is not one, so a //I
// after the file, meant for the script, is ignored. The match ignores case, so //i counts.
bool wantsInteractive(const QStringList& arguments)
{
    for (const QString& arg : arguments) {
        if (!isOption(arg))
            break;
        if (arg.compare(QLatin1String("//I"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int runScriptHost(const QStringList& arguments, bool interactive)
{
    QStringList args = arguments;
    int timeoutSeconds = 0;
    // Consumes options up to the file: every // argument, plus --timeout with its value. Options
    // are compared in upper case, but the //T: value is cut from the argument as given.
    while (!args.isEmpty() && (isOption(args.front()) || args.front() == QLatin1String("--timeout"))) {
        const QString given = args.takeFirst();
        const QString option = given.toUpper();
        if (option == QLatin1String("--TIMEOUT") || option.startsWith(QLatin1String("//T:"))) {
            // //T:30 gives "30". --timeout takes the next argument, or an empty string when there
            // is none, and an empty string then fails the number check.
            const QString value = option.startsWith(QLatin1String("//T:")) ? given.mid(4)
                                  : args.isEmpty()                         ? QString()
                                                                           : args.takeFirst();
            bool ok = false;
            timeoutSeconds = value.toInt(&ok);
            // Zero, negative or non-numeric values, such as //T:0 or //T:abc, end the run with
            // status 2 and the usage text.
            if (!ok || timeoutSeconds <= 0) {
                printError(QStringLiteral("wscript: the time-out must be a whole number of seconds from 1, not "
                                          "\"%1\"\n")
                               .arg(value) +
                           scriptHostUsage());
                return 2;
            }
            continue;
        }
        // //I and //B are accepted and dropped here, because the caller has already decided
        // interactive from them.
        if (option != QLatin1String("//I") && option != QLatin1String("//B")) {
            printError(QStringLiteral("wscript: unknown option %1\n").arg(option) + scriptHostUsage());
            return 2;
        }
    }
    // Options alone, with no file, make a wrong command line.
    if (args.isEmpty()) {
        printError(scriptHostUsage());
        return 2;
    }
    // The first argument left is the file. The rest go to the script as UTF-8, even ones that
    // begin with //.
    const std::string file = args.takeFirst().toStdString();
    std::vector<std::string> scriptArgs;
    for (const QString& a : args)
        scriptArgs.push_back(a.toUtf8().toStdString());
    return runScriptFile(file, scriptArgs, interactive, timeoutSeconds);
}

int wscriptMain(int argc, char** argv)
{
    QStringList rawArgs;
    // Arguments are decoded from the local 8-bit encoding.
    for (int i = 1; i < argc; ++i)
        rawArgs << QString::fromLocal8Bit(argv[i]);
    // Options come before the file; what follows it is the script's.
    const quillo::CommandLineRead read = quillo::ReadCommandLine(rawArgs, scriptHostOptions(), true);
    if (!read.error.isEmpty()) {
        // After a reading error only the first line of the usage follows the message, not the
        // whole text.
        std::fprintf(stderr, "wscript: %s\n%s", read.error.toUtf8().constData(),
                     scriptHostUsage().section(QLatin1Char('\n'), 0, 0, QString::SectionIncludeTrailingSep)
                         .toUtf8()
                         .constData());
        return 2;
    }
    if (read.help) {
        std::fputs(scriptHostUsage().toUtf8().constData(), stdout);
        return 0;
    }
    if (read.version) {
        std::printf("wscript (Quillo) %s\n", QUILLO_VERSION);
        return 0;
    }
    const QStringList& args = read.arguments;
    // A display counts as present when DISPLAY or WAYLAND_DISPLAY is set and non-empty. Without
    // one, //I falls back to batch use.
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool interactive = display && wantsInteractive(args);
    // Qt reads none of the arguments: they are the script's.
    int qtArgc = 1;
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<quillo::QtPrompts> dialogs;
    if (interactive) {
        // Dialogs need a QApplication, while batch use makes do with a QCoreApplication.
        app = std::make_unique<QApplication>(qtArgc, argv);
        dialogs = std::make_unique<quillo::QtPrompts>();
        // The Qt dialogs become the global prompts for the length of the run.
        quillo::setPrompts(dialogs.get());
    } else {
        app = std::make_unique<QCoreApplication>(qtArgc, argv);
    }
    useLinkedHostObjects();
    const int status = runScriptHost(args, interactive);
    // Cleared before returning, so the global prompts never point at dialogs after they are
    // destroyed on exit.
    quillo::setPrompts(nullptr);
    return status;
}

} // namespace activescript
