/*
 * Implements the native functions of the script library and the catalogue that registers them.
 * Each function reads its arguments from the NativeCall by position, converts script strings with
 * fromScript/toScript, calls a helper, and answers through returnStr, returnBoolean or
 * returnInteger, or writes a var argument with setStr. kEntries pairs every function with its
 * catalogue position, declaration and description, and SystemFunctions() hands the array out as a
 * span. Sleep keeps a stack of the waits in progress, which EndScriptWaits ends from outside. The
 * inline script buffer lives in the host state: InlineAdd fills it, InlineGetStr reads it, and
 * ExecuteInline writes it to a temporary file that it also lists in TempFiles.
 */
#include "functions/SystemFunctions.h"
#include "platform/NestedLoop.h"

#include "platform/RuntimeFolder.h"
#include "functions/ScriptText.h"
#include "core/CommandLine.h"
#include "core/EncConf.h"
#include "platform/ProgramFolder.h"

#include "core/Settings.h"
#include "params/ParamsDataModuleUnit.h"
#include "functions/PascalFunc.h"
#include "platform/ProgramStart.h"
#include "platform/Prompts.h"
#include "platform/Secrets.h"
#include "core/Session.h"
#include "functions/SystemFiles.h"
#include "pascal/rtl/DateTime.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <vector>

namespace quillo::script {

using pascal::NativeCall;

namespace {


// ---- Dialogs and the output pane ----

void ShowMessageFn(HostContext&, NativeCall& c)
{
    // Known secret values are masked before the box is shown. A hidden parameter that GetParam
    // read earlier in the run therefore never appears in the message.
    prompts().showMessage(MaskSecrets(fromScript(c.str(0))));
}

// Sends the text to host.trace as it is. Unlike ShowMessage and WriteToLog, it does not call
// MaskSecrets here.
void WritelnFn(HostContext& host, NativeCall& c)
{
    host.trace(fromScript(c.str(0)));
}

void ReadlnFn(HostContext&, NativeCall& c)
{
    // The question is the prompt, and two empty strings fill the other arguments of askText.
    const std::optional<QString> answer = prompts().askText(fromScript(c.str(0)), QString(), QString());
    // An empty optional, which is a cancel, becomes an empty string. The script cannot tell a
    // cancel from an empty answer.
    c.returnStr(answer ? toScript(*answer) : std::string());
}

// ---- Parameters ----

// A hidden (PASSWORD) value is a secret from here on: the run's output masks
// it. Plain values print as they are.
void GetParamFn(HostContext&, NativeCall& c)
{
    // In the custom modes only the library that wrote the values may read them.
    bool hidden = false;
    // ReadParameterChecked reports through the pointer whether the value is hidden. The false
    // default covers a call that leaves the flag untouched.
    const QString value = ReadParameterChecked(fromScript(c.str(0)), &hidden);
    // The value is registered before it is returned. Every later ShowMessage or WriteToLog in the
    // run then masks it.
    if (hidden)
        AddSecret(value);
    c.returnStr(toScript(value));
}
void SetParamFn(HostContext&, NativeCall& c)
{
    // Argument 0 is the name and argument 1 the value. Nothing is returned to the script.
    WriteParameter(fromScript(c.str(0)), fromScript(c.str(1)));
}
void DelParamFn(HostContext&, NativeCall& c)
{
    // The procedure reports nothing, whether or not the parameter existed.
    DeleteParameter(fromScript(c.str(0)));
}

void GetArrayParamFn(HostContext&, NativeCall& c)
{
    // The index arrives as a 64-bit integer and is range-checked before being narrowed to int.
    // Narrowing first could turn a huge value such as 4294967297 into an index inside 1..10.
    const int64_t index = c.integer(0);
    // Any index outside 1..10, including 0 and negatives, gives an empty string without calling
    // GetArrayParam.
    c.returnStr(index >= 1 && index <= 10 ? toScript(GetArrayParam(int(index))) : std::string());
}

// ---- Files ----

void WriteToLogFn(HostContext&, NativeCall& c)
{
    // The file name is kept in a variable because the error message needs it too.
    const std::string file = c.str(0);
    // A log is output too: parameter values are masked in it.
    const std::string text = toScript(MaskSecrets(fromScript(c.str(2))));
    // The format string in argument 1 goes to AppendLogLine unconverted, together with the current
    // time. A failed append only shows a message: the script gets no result and keeps running.
    if (!AppendLogLine(file, c.str(1), text, pascal::rtl::Now()))
        prompts().showMessage(QStringLiteral("Error in writing to file ") + fromScript(file));
}

// Returns the helper's success flag to the script as is.
void TextSaveToFileFn(HostContext&, NativeCall& c)
{
    c.returnBoolean(TextSaveToFile(c.str(0), c.str(1)));
}
// Returns the helper's success flag to the script as is.
void TextAppendToFileFn(HostContext&, NativeCall& c)
{
    c.returnBoolean(TextAppendToFile(c.str(0), c.str(1)));
}
void DeleteFileFn(HostContext&, NativeCall& c)
{
    // DeleteFile's outcome is not passed on, because the script procedure has no result.
    DeleteFile(c.str(0));
}

// The six text-file functions all go through ScriptTextFile::shared(). Rewrite or Reset opens the
// file, Writefl, Readfl and EndOfFile use it, and CloseFile ends it.
void RewriteFn(HostContext&, NativeCall& c)
{
    ScriptTextFile::shared().Rewrite(c.str(0));
}
void ResetFn(HostContext&, NativeCall& c)
{
    ScriptTextFile::shared().Reset(c.str(0));
}
void WriteflFn(HostContext&, NativeCall& c)
{
    ScriptTextFile::shared().Writefl(c.str(0));
}
void ReadflFn(HostContext&, NativeCall& c)
{
    // Readfl's argument is a var parameter. The line read is written into argument 0 with setStr
    // rather than returned.
    c.setStr(0, ScriptTextFile::shared().Readfl());
}
void EndOfFileFn(HostContext&, NativeCall& c)
{
    c.returnBoolean(ScriptTextFile::shared().EndOfFile());
}
void CloseFileFn(HostContext&, NativeCall&)
{
    ScriptTextFile::shared().CloseFile();
}

// ---- Waiting ----

// The Sleeps in progress, innermost last.
struct Wait {
    // The loop SleepFn runs nested. Both its own timer and EndScriptWaits can quit it.
    QEventLoop loop;
    // Set by EndScriptWaits so that SleepFn's for loop does not start its timer again after the
    // loop was quit.
    bool ended = false;
};
// Holds pointers to Wait objects on SleepFn's stack. Each is pushed when its Sleep starts and
// erased before that Sleep returns, so a Sleep inside another one's nested loop sits after it.
std::vector<Wait*> waits;

// Milliseconds of a monotonic clock, counted from the first wait.
qint64 clockMs()
{
    // A function-local static, started on the first call and shared by every later one.
    static QElapsedTimer clock;
    // A QElapsedTimer is invalid until started, so only the first call starts it.
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Waits whole 55 ms clock ticks while the event loop runs, so that page loads
// reach the script meanwhile. The wait ends once the tick count exceeds the
// start tick plus the ticks asked for, when the script is stopped, or when the
// application quits; while the program closes it returns at once.
void SleepFn(HostContext& host, NativeCall& c)
{
    // SleepTicks turns the argument into a tick count. Zero means no wait at all.
    const int64_t ticks = SleepTicks(c.integer(0));
    // While the program closes, no nested loop is started.
    if (ticks == 0 || host.state().Closing)
        return;
    // QEventLoop and QTimer need an application object. Without one the call throws, and the error
    // reaches the script's caller instead.
    if (!QCoreApplication::instance())
        throw std::runtime_error("Sleep needs a running application");
    constexpr int64_t kTickMs = 55;
    // The end is aligned to a tick boundary. For example, at clock 1000 ms with 2 ticks, 1000/55 =
    // 18, and (18+2+1)*55 = 1155, so the wait lasts 155 ms.
    const int64_t endMs = (clockMs() / kTickMs + ticks + 1) * kTickMs;

    // The Wait lives on this stack frame. Its address is pushed so that EndScriptWaits can reach
    // it during the wait.
    Wait wait;
    waits.push_back(&wait);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // When the timer fires, the nested loop quits.
    QObject::connect(&timer, &QTimer::timeout, &wait.loop, &QEventLoop::quit);
    // The time left is recomputed after every return of the loop. A loop that returned before the
    // end with the timer already fired runs again for the rest, and an end already passed means no
    // wait.
    for (qint64 left = endMs - clockMs(); left > 0 && !wait.ended; left = endMs - clockMs()) {
        // QTimer takes an int of milliseconds, so a longer wait is capped at INT_MAX per round and
        // continued by the for loop.
        timer.start(int(std::min<qint64>(left, INT_MAX)));
        // Runs wait.loop through ExecNested. The timeout connected above or a quit from
        // EndScriptWaits makes it return.
        ExecNested(wait.loop);
        // A timer that is still pending means the timer did not end this round.
        if (timer.isActive())
            break; // the loop was ended from outside: a stop, or the application quits
    }
    // Removes this wait by its address before the Wait object goes out of scope, so waits keeps no
    // pointer to it.
    waits.erase(std::find(waits.begin(), waits.end(), &wait));
}

void CopyTextToClipBoardFn(HostContext&, NativeCall& c)
{
    // qobject_cast yields null when the application is only a QCoreApplication. In that case the
    // call throws instead of using a clipboard that does not exist.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("CopyTextToClipBoard: there is no clipboard without a graphical application");
    QClipboard* clipboard = QGuiApplication::clipboard();
    // clear() drops whatever the clipboard held, so afterwards it carries only the new text.
    clipboard->clear();
    clipboard->setText(fromScript(c.str(0)));
}

// ---- Starting programs and script-host files ----

std::string nativePath(std::string path)
{
    // Every backslash becomes a forward slash. For example, "C:\s\a.vbs" becomes "C:/s/a.vbs".
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Starts the suite's script host on a file, not waiting for it. label names the
// function in its trace lines.
bool StartScriptHost(HostContext& host, const QString& file, const QString& label)
{
    // Exceptions from the start helpers are caught here. They become a trace line and a false
    // result instead of reaching the script.
    try {
        const QString program = ProgramDir() + QStringLiteral("wscript");
        // This text only serves the error message, with the file in quotes.
        const QString commandLine = program + QStringLiteral(" \"") + file + QLatin1Char('"');
        // The program and the file go to StartDetached as separate arguments, so no quoting is
        // needed. Only the file passes through nativePath. Any nonzero code counts as failure.
        if (const int err = StartDetached({toScript(program), nativePath(toScript(file))})) {
            // The message is the error text for the code, followed by the command line built
            // above.
            prompts().showMessage(ProgramStartErrorText(ProgramStartErrorCode(err, program)) + commandLine,
                                  MessageKind::Error);
            return false;
        }
        // Success is only traced, because the helper returns without waiting for the started
        // program.
        host.trace(label + QStringLiteral(": Executed successfully"));
        return true;
    } catch (const std::exception& e) {
        host.trace(label + QStringLiteral(" Error: ") + fromScript(e.what()));
        return false;
    }
}

void WinExecFn(HostContext& host, NativeCall& c)
{
    const std::string path = c.str(0);
    try {
        // SplitCommandLine turns the whole script string into program and arguments before the
        // start.
        const std::vector<std::string> argv = SplitCommandLine(path);
        if (const int err = StartDetached(argv)) {
            // An empty split gives an empty program name for the error-code lookup.
            const QString program = argv.empty() ? QString() : fromScript(argv.front());
            // Unlike the script-host functions, this message is shown without MessageKind::Error.
            prompts().showMessage(ProgramStartErrorText(ProgramStartErrorCode(err, program)) + fromScript(path));
            c.returnBoolean(false);
            return;
        }
        host.trace(QStringLiteral("WinExec: ") + fromScript(path));
        c.returnBoolean(true);
    } catch (const std::exception& e) {
        // Errors thrown while splitting or starting reach the trace only. The script just sees
        // false.
        host.trace(QStringLiteral("WinExec Error: ") + fromScript(e.what()));
        c.returnBoolean(false);
    }
}

void ExecuteActiveScriptFn(HostContext& host, NativeCall& c)
{
    const std::string file = c.str(0);
    // A missing file is reported and answered with false without trying to start wscript.
    if (!pascalfunc::FileExists(file)) {
        prompts().showMessage(QStringLiteral("File not found: ") + fromScript(file), MessageKind::Error);
        c.returnBoolean(false);
        return;
    }
    // The result is whether the host program started, not how the script it runs ended.
    c.returnBoolean(StartScriptHost(host, fromScript(file), QStringLiteral("ExecuteActiveScript")));
}

// Saves the inline buffer as TmpActiveScript.<extension> and runs it.
bool ExecuteInline(HostContext& host, const QString& extension, const QString& label)
{
    // Both InlineScriptLines and TempFiles belong to the host state, so the buffer outlives single
    // calls.
    HostState& state = host.state();
    // The name is fixed for each extension, so every inline run replaces the previous file of that
    // kind.
    const QString name = TemporaryScriptDir() + QStringLiteral("TmpActiveScript.") + extension;
    // QSaveFile writes to a temporary copy and replaces the target only on commit.
    QSaveFile file(name);
    bool saved = file.open(QIODevice::WriteOnly);
    for (const QString& line : state.InlineScriptLines)
        saved = saved && file.write((line + QLatin1Char('\n')).toUtf8()) >= 0;
    // If any earlier step failed, commit is skipped. QSaveFile's destructor then discards the
    // copy, leaving an older file of that name untouched.
    saved = saved && file.commit();
    // The name is listed before the check, so it is in TempFiles even when saving failed.
    state.TempFiles << name;
    // A failed save shows the message even when an older file of that name exists.
    if (!saved || !QFileInfo(name).isFile()) {
        prompts().showMessage(QStringLiteral("Unable to create temporary file: ") + name, MessageKind::Error);
        return false;
    }
    // The script host receives the temporary file's full name and the caller's label for its
    // trace.
    return StartScriptHost(host, name, label);
}

void ExecuteInlineVBScriptFn(HostContext& host, NativeCall& c)
{
    c.returnBoolean(ExecuteInline(host, QStringLiteral("vbs"), QStringLiteral("ExecuteInlineVBScript")));
}

void ExecuteInlineJScriptFn(HostContext& host, NativeCall& c)
{
    c.returnBoolean(ExecuteInline(host, QStringLiteral("js"), QStringLiteral("ExecuteInlineJScript")));
}

void InlineClearFn(HostContext& host, NativeCall&)
{
    // Only the buffer is emptied. The temporary files already written and their TempFiles entries
    // stay.
    host.state().InlineScriptLines.clear();
    host.trace(QStringLiteral("InlineClear: cleared"));
}

void InlineAddFn(HostContext& host, NativeCall& c)
{
    const QString line = fromScript(c.str(0));
    // Lines are kept in the order added, empty ones included.
    host.state().InlineScriptLines << line;
    host.trace(QStringLiteral("InlineAdd: added ") + line);
}

void InlineGetStrFn(HostContext& host, NativeCall& c)
{
    QString text;
    // Every line is followed by "\r\n". For example, the buffer a, b gives "a\r\nb\r\n", and an
    // empty buffer gives an empty string.
    for (const QString& line : host.state().InlineScriptLines)
        text += line + QStringLiteral("\r\n");
    // The whole buffer text goes to the trace in one entry.
    host.trace(QStringLiteral("InlineGetStr: ") + text);
    c.returnStr(toScript(text));
}

// ---- Run-time wrappers ----

void PosExFn(HostContext&, NativeCall& c)
{
    // The arguments pass in declaration order: SubStr, S, then Offset as a 64-bit integer.
    c.returnInteger(pascalfunc::PosEx(c.str(0), c.str(1), c.integer(2)));
}
void MidStrFn(HostContext&, NativeCall& c)
{
    // AStart and ACount are passed on unchanged. MidStr decides what a start or count out of range
    // gives.
    c.returnStr(pascalfunc::MidStr(c.str(0), c.integer(1), c.integer(2)));
}
void RightStrFn(HostContext&, NativeCall& c)
{
    c.returnStr(pascalfunc::RightStr(c.str(0), c.integer(1)));
}
void TrimRightFn(HostContext&, NativeCall& c)
{
    c.returnStr(pascalfunc::TrimRight(c.str(0)));
}
void TrimLeftFn(HostContext&, NativeCall& c)
{
    c.returnStr(pascalfunc::TrimLeft(c.str(0)));
}
void DirectoryExistsFn(HostContext&, NativeCall& c)
{
    c.returnBoolean(pascalfunc::DirectoryExists(c.str(0)));
}
void FileExistsFn(HostContext&, NativeCall& c)
{
    c.returnBoolean(pascalfunc::FileExists(c.str(0)));
}
void GetCurrentDirFn(HostContext&, NativeCall& c)
{
    // The working folder's name is converted by the helper itself, as with every pascalfunc call
    // here.
    c.returnStr(pascalfunc::GetCurrentDir());
}
void SetCurrentDirFn(HostContext&, NativeCall& c)
{
    // The boolean result tells the script whether the change happened.
    c.returnBoolean(pascalfunc::SetCurrentDir(c.str(0)));
}
void CreateDirFn(HostContext&, NativeCall& c)
{
    c.returnBoolean(pascalfunc::CreateDir(c.str(0)));
}
void RemoveDirFn(HostContext&, NativeCall& c)
{
    c.returnBoolean(pascalfunc::RemoveDir(c.str(0)));
}
void ForceDirectoriesFn(HostContext&, NativeCall& c)
{
    // Unlike CreateDir, this also creates missing parent folders.
    c.returnBoolean(pascalfunc::ForceDirectories(c.str(0)));
}
void ExtractFileDirFn(HostContext&, NativeCall& c)
{
    c.returnStr(pascalfunc::ExtractFileDir(c.str(0)));
}
void ExtractFilePathFn(HostContext&, NativeCall& c)
{
    c.returnStr(pascalfunc::ExtractFilePath(c.str(0)));
}
void ExtractFileNameFn(HostContext&, NativeCall& c)
{
    c.returnStr(pascalfunc::ExtractFileName(c.str(0)));
}

// The folder dialog: Directory preselected when it names a folder (it is
// emptied otherwise), else Root, else the desktop.
void SelectDirectoryFn(HostContext&, NativeCall& c)
{
    // Argument 2 is the var parameter Directory, which both preselects and receives the choice.
    std::string directory = c.str(2);
    // A name that is not an existing folder is emptied in the script's variable too. After a
    // cancel the script sees an empty Directory.
    if (!pascalfunc::DirectoryExists(directory)) {
        directory.clear();
        c.setStr(2, directory);
    }
    const std::string root = c.str(1);
    // Directory wins over Root when both are given.
    QString start = fromScript(!directory.empty() ? directory : root);
    // When both Directory and Root are empty, the dialog starts at the desktop.
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Argument 0 is the dialog caption.
    const QString chosen = prompts().chooseDirectory(fromScript(c.str(0)), start);
    // An empty answer means the user cancelled. Directory keeps what it held after the check
    // above.
    if (chosen.isEmpty()) {
        c.returnBoolean(false);
        return;
    }
    // The chosen folder is written back into the var parameter before true is returned.
    c.setStr(2, toScript(chosen));
    c.returnBoolean(true);
}

// Position in the catalogue (the registration order), declaration, code.
constexpr LibraryEntry kEntries[] = {
    {6, "procedure ShowMessage(Msg : string);",
     "Shows the text in a message box and waits for OK; an unattended run prints it.", ShowMessageFn},
    {7, "function GetParam(parametername : string) : string;",
     "The value of the signed-in user's parameter of that name, decrypted; empty when there is none.", GetParamFn},
    {8, "procedure SetParam(parametername, parametervalue : string);",
     "Stores the value under the name in the signed-in user's encrypted parameters, replacing an earlier value.",
     SetParamFn},
    {9, "procedure DelParam(parametername : string);", "Deletes the signed-in user's parameter of that name.",
     DelParamFn},
    {11, "procedure Writeln(s: string);", "Writes a line to the output pane (standard output in an unattended run).",
     WritelnFn},
    {12, "function Readln(question: string): string;",
     "Asks the user for a text with the question as prompt and returns it; empty when cancelled.", ReadlnFn},
    {17, "procedure WriteToLog(sLogFile, sDateTimeFormat, sStr : string);",
     "Appends a line to the log file: the date and time in the given format, then the text.", WriteToLogFn},
    {18, "procedure DeleteFile(sFileName : string);", "Deletes the file when it exists.", DeleteFileFn},
    {28, "procedure Sleep(nMiliSeconds: integer);",
     "Waits the given milliseconds while the program keeps answering page loads and the window.", SleepFn},
    {40, "function GetArrayParam(nIndex: integer) : string;",
     "The value of the command-line parameter /PARAM1 to /PARAM10 with that number.", GetArrayParamFn},
    {43, "procedure CopyTextToClipBoard(sText: string);", "Puts the text on the clipboard.", CopyTextToClipBoardFn},
    {50, "function TextSaveToFile(sFileName: string; sText: string): boolean;",
     "Writes the text into the file, replacing what it held; true when written.", TextSaveToFileFn},
    {51, "function TextAppendToFile(sFileName: string; sText: string): boolean;",
     "Appends the text to the file; true when written.", TextAppendToFileFn},
    {53, "function PosEx(const SubStr, S: string; Offset: integer): Integer;",
     "The position of the first text in the second, searching from the offset; 0 when absent.", PosExFn},
    {54, "function MidStr(const AText: string; const AStart, ACount: Integer): string;",
     "Part of the text: ACount characters from AStart (from 1).", MidStrFn},
    {55, "function RightStr(const AText: string; const ACount: Integer): string;",
     "The last ACount characters of the text.", RightStrFn},
    {56, "function TrimRight(const S: string): string;", "The text without its trailing blanks and control characters.",
     TrimRightFn},
    {57, "function TrimLeft(const S: string): string;", "The text without its leading blanks and control characters.",
     TrimLeftFn},
    {58, "function DirectoryExists(const Directory: string): Boolean;", "Whether the folder exists.",
     DirectoryExistsFn},
    {59, "function FileExists(const FileName: string): Boolean;", "Whether the file exists.", FileExistsFn},
    {60, "function GetCurrentDir: string", "The working folder of the program.", GetCurrentDirFn},
    {61, "function SetCurrentDir(const Dir: string): Boolean;", "Changes the working folder; true when it was changed.",
     SetCurrentDirFn},
    {62, "function CreateDir(const Dir: string): Boolean;",
     "Creates the folder (its parent must exist); true when created.", CreateDirFn},
    {63, "function RemoveDir(const Dir: string): Boolean;", "Removes the folder when it is empty; true when removed.",
     RemoveDirFn},
    {64, "function ForceDirectories(Dir: string): Boolean;", "Creates the folder and every missing folder above it.",
     ForceDirectoriesFn},
    {65, "function SelectDirectory(const Caption: string; const Root: WideString; var Directory: string): Boolean; ",
     "Lets the user choose a folder below Root in a dialog; true when one was chosen, then in Directory.",
     SelectDirectoryFn},
    {66, "function ExtractFileDir(const FileName: string): string;",
     "The folder part of a file name, without the closing separator.", ExtractFileDirFn},
    {67, "function ExtractFilePath(const FileName: string): string;",
     "The folder part of a file name, with the closing separator.", ExtractFilePathFn},
    {68, "function ExtractFileName(const FileName: string): string;", "The name part of a file name.",
     ExtractFileNameFn},
    {69, "procedure Rewrite(FileName : string);", "Opens the script's text file for writing (emptied).", RewriteFn},
    {70, "procedure Reset(FileName : string);", "Opens the script's text file for reading.", ResetFn},
    {71, "procedure Writefl(Str: string);", "Writes a line to the script's text file.", WriteflFn},
    {72, "procedure Readfl(var Str: string);", "Reads the next line of the script's text file into the variable.",
     ReadflFn},
    {73, "function EndOfFile: boolean;", "Whether the script's text file has been read to its end.", EndOfFileFn},
    {74, "procedure CloseFile;", "Closes the script's text file.", CloseFileFn},
    {76, "procedure InlineClear;", "Empties the inline script buffer.", InlineClearFn},
    {77, "procedure InlineAdd(sLine: string);", "Adds a line to the inline script buffer.", InlineAddFn},
    {78, "function InlineGetStr : string;", "The inline script buffer's text.", InlineGetStrFn},
    {79, "function ExecuteActiveScript(const Filename: string): Boolean;",
     "Runs a VBScript (.vbs) or JScript (.js) file with wscript; true when it started.", ExecuteActiveScriptFn},
    {80, "function ExecuteInlineVBScript : Boolean;", "Runs the inline buffer as VBScript with wscript.",
     ExecuteInlineVBScriptFn},
    {81, "function ExecuteInlineJScript : Boolean;", "Runs the inline buffer as JScript with wscript.",
     ExecuteInlineJScriptFn},
    {82, "function WinExec(sPath: string) : Boolean;",
     "Starts the program (a command line) without waiting for it; true when it started.", WinExecFn},
};

} // namespace

// Every wait on the stack is flagged and its loop quit. The flag keeps SleepFn's for loop from
// starting again, and the still-active timer makes it break, so each level returns once control
// gets back to it.
void EndScriptWaits()
{
    for (Wait* wait : waits) {
        wait->ended = true;
        wait->loop.quit();
    }
}

QString TemporaryScriptDir()
{
    // ExecuteInline appends the file name straight onto this result, with no separator of its own.
    return UserRuntimeFolder(QStringLiteral("quillo-scripts"));
}

std::span<const LibraryEntry> SystemFunctions()
{
    // The span refers to the constexpr array, which has static storage and stays valid for the
    // whole run.
    return kEntries;
}

} // namespace quillo::script
