/*
 * Builds the script library for a Pascal engine. kDeclarations fixes the exact text and order of
 * the 90 declarations, and each declaration is tied by its routine name to a LibraryEntry found in
 * one of five groups. RegisterLibrary walks the declarations in order, wraps each entry's function
 * so that the host knows which engine made the call, and adds it under that declaration text; then
 * it adds the registered variables of the engine's role. CatalogueDeclarations hands the same list
 * to other callers. A declaration with no matching entry stops registration with an exception.
 */
#include "Registration.h"
#include "CommandLine.h"

#include "HostClasses.h"
#include "Script.h"

#include <QRegularExpression>

#include <array>
#include <stdexcept>

namespace quillo::script {

namespace {

// Registration order is part of the scripts' interface; texts are kept exactly.
constexpr std::array<const char*, 90> kDeclarations = {
    "procedure GoHome;",                                                                                         // 1
    "procedure Navigate(URL : string);",                                                                         // 2
    "function Fill(FieldName : string; Value : string): Boolean;",                                               // 3
    "procedure ClickButton(sButtonName : string);",                                                              // 4
    "procedure ClickImageButton(sname : string);",                                                               // 5
    "procedure ShowMessage(Msg : string);",                                                                      // 6
    "function GetParam(parametername : string) : string;",                                                       // 7
    "procedure SetParam(parametername, parametervalue : string);",                                               // 8
    "procedure DelParam(parametername : string);",                                                               // 9
    "function IsLastScript : Boolean;",                                                                          // 10
    "procedure Writeln(s: string);",                                                                             // 11
    "function Readln(question: string): string;",                                                                // 12
    "function ClickHyperLink(sKeyword : string): boolean;",                                                      // 13
    "function IsPartOf(sSubStr, sStr : string): boolean;",                                                       // 14
    "function GetSelectedFunction: string;",                                                                     // 15
    "procedure QuilloFunction(sDesc, sFunction : string);",                                                      // 16
    "procedure WriteToLog(sLogFile, sDateTimeFormat, sStr : string);",                                           // 17
    "procedure DeleteFile(sFileName : string);",                                                                 // 18
    "procedure ExtractHyperLinks(sOutputFile, sKeyword, sMarker: string);",                                      // 19
    "function HyperLinkExists(sLink: string): boolean;",                                                         // 20
    "function ClickPartialHyperLink(sKeyword : string): boolean;",                                               // 21
    "procedure GetHyperLinkFile(sFileName, sHyperLink: string);",                                                // 22
    "procedure GetURLFile(sFileName, sURL: string);",                                                            // 23
    "function ClickButtonUsingCaption(sCaptionText : string): boolean;",                                         // 24
    "function ClickMultiHyperLink(sKeyword : string): boolean;",                                                 // 25
    "procedure GoToURL(URL : string);",                                                                          // 26
    "function CheckRadioValue(ControlName, sValue: string): boolean;",                                           // 27
    "procedure Sleep(nMiliSeconds: integer);",                                                                   // 28
    "function FillLogin(FieldName : string; sValue : string): Boolean;",                                         // 29
    "function FillFieldInFrame(FieldName : string; Value : string): Boolean;",                                   // 30
    "procedure ClickButtonInFrame(sButtonName : string);",                                                       // 31
    "function ExecuteWebScript(sScript, sLanguage : string): boolean;",                                          // 32
    "procedure DeleteIECache;",                                                                                  // 33
    "function SelectListItem(ControlName, sValue: string): boolean;",                                            // 34
    "procedure QuilloScriptEnd;",                                                                                // 35
    "procedure PrintWebPage(sPrintOption, sPrompt: string);",                                                    // 36
    "function GetTableCell(TablePos, RowPos, CellPos : integer): string;",                                       // 37
    "function SubmitForm(FormName: string): boolean;",                                                           // 38
    "function FillTextArea(FieldName : string; Value : string): Boolean;",                                       // 39
    "function GetArrayParam(nIndex: integer) : string;",                                                         // 40
    "procedure SaveWebPageToFile(sFileName: string);",                                                           // 41
    "function GetWebPageTitle: string;",                                                                         // 42
    "procedure CopyTextToClipBoard(sText: string);",                                                             // 43
    "procedure ClickButtonValue(sValue : string);",                                                              // 44
    "function ExtractURLParam(sField: string): string;",                                                         // 45
    "procedure OpenInternetExplorer(sURL : string);",                                                            // 46
    "function SelectListIndex(ControlName: string; nValue: integer): boolean;",                                  // 47
    "function GetTableCellURLS(TablePos, RowPos, CellPos : integer): string;",                                   // 48
    "function GetTopicURLS(sSearchStr: string): string;",                                                        // 49
    "function TextSaveToFile(sFileName: string; sText: string): boolean;",                                       // 50
    "function TextAppendToFile(sFileName: string; sText: string): boolean;",                                     // 51
    "procedure InsertDomainToURLS(sDomain: string; var sText: string);",                                         // 52
    "function PosEx(const SubStr, S: string; Offset: integer): Integer;",                                        // 53
    "function MidStr(const AText: string; const AStart, ACount: Integer): string;",                              // 54
    "function RightStr(const AText: string; const ACount: Integer): string;",                                    // 55
    "function TrimRight(const S: string): string;",                                                              // 56
    "function TrimLeft(const S: string): string;",                                                               // 57
    "function DirectoryExists(const Directory: string): Boolean;",                                               // 58
    "function FileExists(const FileName: string): Boolean;",                                                     // 59
    "function GetCurrentDir: string",                                                                            // 60
    "function SetCurrentDir(const Dir: string): Boolean;",                                                       // 61
    "function CreateDir(const Dir: string): Boolean;",                                                           // 62
    "function RemoveDir(const Dir: string): Boolean;",                                                           // 63
    "function ForceDirectories(Dir: string): Boolean;",                                                          // 64
    "function SelectDirectory(const Caption: string; const Root: WideString; var Directory: string): Boolean; ", // 65
    "function ExtractFileDir(const FileName: string): string;",                                                  // 66
    "function ExtractFilePath(const FileName: string): string;",                                                 // 67
    "function ExtractFileName(const FileName: string): string;",                                                 // 68
    "procedure Rewrite(FileName : string);",                                                                     // 69
    "procedure Reset(FileName : string);",                                                                       // 70
    "procedure Writefl(Str: string);",                                                                           // 71
    "procedure Readfl(var Str: string);",                                                                        // 72
    "function EndOfFile: boolean;",                                                                              // 73
    "procedure CloseFile;",                                                                                      // 74
    "function ClickHotSpot(MapName, AltText: string): Boolean;",                                                 // 75
    "procedure InlineClear;",                                                                                    // 76
    "procedure InlineAdd(sLine: string);",                                                                       // 77
    "function InlineGetStr : string;",                                                                           // 78
    "function ExecuteActiveScript(const Filename: string): Boolean;",                                            // 79
    "function ExecuteInlineVBScript : Boolean;",                                                                 // 80
    "function ExecuteInlineJScript : Boolean;",                                                                  // 81
    "function WinExec(sPath: string) : Boolean;",                                                                // 82
    "function GetActiveBrowserWindow: boolean;",                                                                 // 83
    "function GetActiveWindow(sTitle: string): boolean;",                                                        // 84
    "function SendString(str : string): boolean;",                                                               // 85
    "function SendKeyPress(sKey : string): boolean;",                                                            // 86
    "function SendStringToWindow(WndTitle, str : string; nDelay: integer): boolean;",                            // 87
    "function SendKeyPressToWindow(WndTitle, sKey : string; nDelay: integer): boolean;",                         // 88
    "function IsExecuteScriptIE : boolean;",                                                                     // 89
    "function SetExecuteBrowser(sBrowser: string) : boolean;",                                                   // 90
};

// Search order for FindLibraryEntry: if two groups held the same name, the earlier group in this
// list would win.
std::array<std::span<const LibraryEntry>, 5> groups()
{
    return {HostFunctions(), FormFunctions(), PageReadFunctions(), SystemFunctions(), KeyboardFunctions()};
}

} // namespace

// A view of the static array, valid for the whole run and in registration order. Catalogue
// position N is index N - 1 here.
std::span<const char* const> CatalogueDeclarations()
{
    return kDeclarations;
}

// Takes the routine name after a leading procedure or function keyword, ignoring case and leading
// blanks. "function PosEx(const SubStr, S: string; Offset: integer): Integer;" gives "PosEx".
QString DeclarationName(const char* declaration)
{
    // Static, so the pattern is compiled once and shared by every call.
    static const QRegularExpression re(QStringLiteral("^\\s*(?:procedure|function)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    // Text that does not fit the pattern gives a failed match, whose captured(1) is an empty
    // QString.
    return re.match(QLatin1String(declaration)).captured(1);
}

// Compares ignoring case, so a name differing only in case still matches. The search is linear
// over every group, the first hit ends it, and the result points into that group's span. Null when
// no group has the name.
const LibraryEntry* FindLibraryEntry(const QString& name)
{
    for (std::span<const LibraryEntry> group : groups())
        for (const LibraryEntry& entry : group)
            if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
                return &entry;
    return nullptr;
}

// Registration order follows kDeclarations, not the groups, so the engine sees routines in
// catalogue order whichever group implements them. Each declaration costs one linear search over
// all groups.
void RegisterLibrary(pascal::Engine& engine, TScriptForm& host, EngineRole role)
{
    // Each routine is added with its text exactly as stored in kDeclarations, not with any text
    // its entry carries.
    for (const char* declaration : kDeclarations) {
        // Example: "procedure GoHome;" gives GoHome, which is found among HostFunctions.
        const QString name = DeclarationName(declaration);
        const LibraryEntry* entry = FindLibraryEntry(name);
        // Also reached when DeclarationName returns empty for text it cannot read. Earlier
        // declarations have already been added to the engine by then.
        if (!entry)
            throw std::logic_error("no library function for the declaration " + std::string(declaration));
        // Only the function is captured, not the entry. host is captured by reference, so it must
        // outlive every call the engine makes.
        LibraryFunction function = entry->function;
        engine.AddFunction(
            [&host, function](pascal::NativeCall& call) {
                // The previous engine is put back afterwards, so a library call made while another
                // engine's call is still running returns with the right current engine.
                pascal::Engine* previous = host.currentEngine();
                host.setCurrentEngine(&call.engine());
                try {
                    // The function reads its arguments and sets its result through call, with
                    // host.currentEngine() naming the engine doing the call.
                    function(host, call);
                } catch (...) {
                    host.setCurrentEngine(previous);
                    throw;
                }
                // This restore on the normal path matches the one in the catch branch, so the
                // current engine is put back however the function leaves.
                host.setCurrentEngine(previous);
            },
            declaration);
    }
    // Normal engines get Self as TForm and the two memos. Any other role gets Self and Application
    // instead, so Memo1 and Memo2 exist only in Normal scripts.
    if (role == EngineRole::Normal) {
        engine.AddRegisteredVariable("Self", "TForm");
        engine.AddRegisteredVariable("Memo1", "TMemo");
        engine.AddRegisteredVariable("Memo2", "TMemo");
    } else {
        engine.AddRegisteredVariable("Self", "TForm");
        engine.AddRegisteredVariable("Application", "TApplication");
    }
}

} // namespace quillo::script
