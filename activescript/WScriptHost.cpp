#include "WScriptHost.h"

#include "HostObjects.h"
#include "ScriptRun.h"
#include "Prompts.h"
#include "vbscript/Engine.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace activescript {

namespace {

bool isOption(const QString& arg)
{
    return arg.startsWith(QLatin1String("//"));
}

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
                          "  -h, --help          print this help and end\n"
                          "  --version           print the version and end\n"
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
    };
    return options;
}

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
    while (!args.isEmpty() && isOption(args.front())) {
        const QString option = args.takeFirst().toUpper();
        if (option != QLatin1String("//I") && option != QLatin1String("//B")) {
            printError(QStringLiteral("wscript: unknown option %1\n").arg(option) + scriptHostUsage());
            return 2;
        }
    }
    if (args.isEmpty()) {
        printError(scriptHostUsage());
        return 2;
    }
    const QString file = args.takeFirst();
    const std::optional<Language> language = languageOf(file);
    if (!language) {
        printError(QStringLiteral("wscript: there is no script engine for the file extension \"%1\".")
                       .arg(QFileInfo(file).suffix()));
        return 2;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("wscript: cannot open the script file \"%1\": %2").arg(file, in.errorString()));
        return 1;
    }
    const std::string source = in.readAll().toStdString();

    ScriptContext context;
    context.scriptFullName = QFileInfo(file).absoluteFilePath().toUtf8().toStdString();
    for (const QString& a : args)
        context.arguments.push_back(a.toUtf8().toStdString());
    if (interactive)
        context.echo = [](const std::string& line) {
            quillo::prompts().showMessage(QString::fromStdString(line), quillo::MessageKind::Plain,
                                          QStringLiteral("Windows Script Host"));
        };
    else
        context.echo = [](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        };

    ScriptRun run(*language, {{"WScript", createWScriptObject(context)}, {"App", createAppObject()}});
    PromptsPrompter prompter;
    run.setPrompter(&prompter);
    const RunResult result = run.run(source);
    if (result.outcome == RunResult::Error) {
        const QString description = QString::fromStdString(result.description);
        // Without a line the script did not start (its engine could not be loaded).
        if (result.line == 0)
            printError(QStringLiteral("%1: %2").arg(file, description));
        else
            printError(QStringLiteral("%1(%2, %3) %4").arg(file).arg(result.line).arg(result.column).arg(description));
        return 1;
    }
    return result.exitCode;
}

} // namespace activescript
