// A small script host for the system and keyboard functions: one engine with
// their catalogue declarations, the output pane as a list of lines, the shared
// state, and a host object that hands deferred typing requests to the keyboard
// group (noting each request as it arrives).
#pragma once

#include "core/CommandLine.h"
#include "script/KeyboardFunctions.h"
#include "script/ScriptLibrary.h"
#include "script/SystemFunctions.h"

#include <QGuiApplication>
#include <QObject>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace quillo::test {

using namespace quillo::script;

inline QGuiApplication& guiApp()
{
    static int argc = 1;
    static char name[] = "test_script_system";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv); // lives until the process ends
    return *app;
}

// The catalogue's declarations of the two groups, as the host registers them.
inline const char* const kSystemDeclarations[] = {
    "procedure ShowMessage(Msg : string);",
    "function GetParam(parametername : string) : string;",
    "procedure SetParam(parametername, parametervalue : string);",
    "procedure DelParam(parametername : string);",
    "procedure Writeln(s: string);",
    "function Readln(question: string): string;",
    "procedure WriteToLog(sLogFile, sDateTimeFormat, sStr : string);",
    "procedure DeleteFile(sFileName : string);",
    "procedure Sleep(nMiliSeconds: integer);",
    "function GetArrayParam(nIndex: integer) : string;",
    "procedure CopyTextToClipBoard(sText: string);",
    "function TextSaveToFile(sFileName: string; sText: string): boolean;",
    "function TextAppendToFile(sFileName: string; sText: string): boolean;",
    "function PosEx(const SubStr, S: string; Offset: integer): Integer;",
    "function MidStr(const AText: string; const AStart, ACount: Integer): string;",
    "function RightStr(const AText: string; const ACount: Integer): string;",
    "function TrimRight(const S: string): string;",
    "function TrimLeft(const S: string): string;",
    "function DirectoryExists(const Directory: string): Boolean;",
    "function FileExists(const FileName: string): Boolean;",
    "function GetCurrentDir: string",
    "function SetCurrentDir(const Dir: string): Boolean;",
    "function CreateDir(const Dir: string): Boolean;",
    "function RemoveDir(const Dir: string): Boolean;",
    "function ForceDirectories(Dir: string): Boolean;",
    "function SelectDirectory(const Caption: string; const Root: WideString; var Directory: string): Boolean; ",
    "function ExtractFileDir(const FileName: string): string;",
    "function ExtractFilePath(const FileName: string): string;",
    "function ExtractFileName(const FileName: string): string;",
    "procedure Rewrite(FileName : string);",
    "procedure Reset(FileName : string);",
    "procedure Writefl(Str: string);",
    "procedure Readfl(var Str: string);",
    "function EndOfFile: boolean;",
    "procedure CloseFile;",
    "procedure InlineClear;",
    "procedure InlineAdd(sLine: string);",
    "function InlineGetStr : string;",
    "function ExecuteActiveScript(const Filename: string): Boolean;",
    "function ExecuteInlineVBScript : Boolean;",
    "function ExecuteInlineJScript : Boolean;",
    "function WinExec(sPath: string) : Boolean;",
    "function GetActiveWindow(sTitle: string): boolean;",
    "function SendString(str : string): boolean;",
    "function SendKeyPress(sKey : string): boolean;",
    "function SendStringToWindow(WndTitle, str : string; nDelay: integer): boolean;",
    "function SendKeyPressToWindow(WndTitle, sKey : string; nDelay: integer): boolean;",
};

class SystemHost;

// The host's window object: deferred typing requests go to the keyboard group.
class HostObject : public QObject {
public:
    explicit HostObject(SystemHost& host) : host_(host) { }
    bool event(QEvent* e) override;

private:
    SystemHost& host_;
};

class SystemHost : public HostContext {
public:
    // A deferred request as the host object took it, and what the output pane
    // held at that moment.
    struct Request {
        int kind;
        std::string title, keys;
        int delayMs;
        QStringList linesSoFar;
    };

    SystemHost()
    {
        guiApp();
        engine_.OnCompile = [this](pascal::Engine& e) {
            for (const char* declaration : kSystemDeclarations) {
                const LibraryFunction fn = find(declaration);
                e.AddFunction([this, fn](pascal::NativeCall& call) { fn(*this, call); }, declaration);
            }
        };
    }

    // Compiles and runs the script; false with the reason in error() when
    // either fails.
    bool run(const QStringList& script)
    {
        std::vector<std::string> lines;
        for (const QString& l : script)
            lines.push_back(l.toStdString());
        engine_.SetScript(lines);
        error_.clear();
        if (!engine_.Compile()) {
            for (const auto& m : engine_.CompilerMessages())
                error_ += QString::fromStdString(m.text) + QLatin1Char(' ');
            return false;
        }
        if (!engine_.Execute()) {
            error_ = QString::fromStdString(engine_.ExecError().text);
            return false;
        }
        return true;
    }
    QString error() const { return error_; }

    void trace(const QString& line) override { lines << line; }
    browser::PageDriver* documentPage() override { return nullptr; }
    browser::PageDriver* navigationPage() override { return nullptr; }
    browser::PageDriver* scriptBrowser() override { return nullptr; }
    HostState& state() override { return state_; }
    QObject* hostObject() override { return &object_; }
    pascal::Engine& engine() override { return engine_; }

    QStringList lines;
    std::vector<Request> requests;

private:
    // The group entry declared by exactly this text.
    static LibraryFunction find(const char* declaration)
    {
        for (auto group : {SystemFunctions(), KeyboardFunctions()})
            for (const LibraryEntry& entry : group)
                if (std::string_view(entry.declaration) == declaration)
                    return entry.function;
        throw std::logic_error(std::string("no library entry declared as ") + declaration);
    }

    HostState state_;
    HostObject object_ {*this};
    pascal::Engine engine_;
    QString error_;
};

inline bool HostObject::event(QEvent* e)
{
    if (auto* request = dynamic_cast<DeferredKeysEvent*>(e))
        host_.requests.push_back({request->kind, request->title, request->keys, request->delayMs, host_.lines});
    return HandleKeyboardEvent(host_, e) || QObject::event(e);
}

} // namespace quillo::test
