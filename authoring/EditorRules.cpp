// The script editor's rules (EditorRules.h).
#include "authoring/EditorRules.h"
#include "locale/Lang.h"

#include "runhost/Registration.h"
#include "functions/ScriptSource.h"
#include "core/Session.h"

#include <QFileInfo>

namespace quillo::authoring {

namespace {

// The routines of the list, in list order; the functions come first.
const char* const kFunctions[] = {"CheckRadioValue",
                                  "ClickButtonUsingCaption",
                                  "ClickHotSpot",
                                  "ClickHyperLink",
                                  "ClickMultiHyperLink",
                                  "ClickPartialHyperLink",
                                  "ExecuteActiveScript",
                                  "ExecuteInlineVBScript",
                                  "ExecuteInlineJScript",
                                  "ExecuteWebScript",
                                  "ExtractURLParam",
                                  "Fill",
                                  "FillFieldInFrame",
                                  "FillLogin",
                                  "FillTextArea",
                                  "GetActiveBrowserWindow",
                                  "GetActiveWindow",
                                  "GetArrayParam",
                                  "GetParam",
                                  "GetSelectedFunction",
                                  "GetTableCell",
                                  "GetTableCellURLS",
                                  "GetTopicURLS",
                                  "GetWebPageTitle",
                                  "HyperLinkExists",
                                  "InlineGetStr",
                                  "IsExecuteScriptIE",
                                  "IsPartOf",
                                  "Readln",
                                  "SelectListIndex",
                                  "SelectListItem",
                                  "SendKeyPress",
                                  "SendKeyPressToWindow",
                                  "SendString",
                                  "SendStringToWindow",
                                  "SetExecuteBrowser",
                                  "SubmitForm",
                                  "TextAppendToFile",
                                  "TextSaveToFile",
                                  "WinExec"};
// Procedures follow the functions in the completion list, and each name gets its text through
// entryFor just as a function's does.
const char* const kProcedures[] = {"ClickButton",
                                   "ClickButtonInFrame",
                                   "ClickButtonValue",
                                   "ClickImageButton",
                                   "CopyTextToClipBoard",
                                   "DeleteIECache",
                                   "DeleteFile",
                                   "ExtractHyperLinks",
                                   "GetHyperLinkFile",
                                   "GetURLFile",
                                   "GoHome",
                                   "GoToURL",
                                   "InlineClear",
                                   "InlineAdd",
                                   "InsertDomainToURLS",
                                   "Navigate",
                                   "QuilloFunction",
                                   "QuilloScriptEnd",
                                   "OpenInternetExplorer",
                                   "PrintWebPage",
                                   "SaveWebPageToFile",
                                   "SetParam",
                                   "ShowMessage",
                                   "Sleep",
                                   "Writeln",
                                   "WriteToLog"};

// Entries that read otherwise than their declarations.
struct Written {
    // The routine's name as spelt in kFunctions or kProcedures; matched with qstrcmp, so case
    // matters.
    const char* name;
    // The completion text used verbatim in place of anything derived from the library.
    const char* entry;
};
// Searched before the library, so these entries win even for routines the library also describes.
const Written kWritten[] = {
    {"ClickButtonUsingCaption", "ClickButtonUsingCaption(sCaption : string): boolean;"},
    {"GetParam", "GetParam(ParamName : string) : string;"},
    {"GetSelectedFunction", "GetSelectedFunction() : string;"},
    {"HyperLinkExists", "HyperLinkExists(sLink) : string;"},
    {"IsPartOf", "IsPartOf(SubStr, Str : string): boolean;"},
    {"Readln", "Readln(InStr: string): string;"},
    {"ClickButton", "ClickButton(sName: string);"},
    {"ClickImageButton", "ClickImageButton(sName : string);"},
    {"DeleteFile", "DeleteFile(sFilename : string);"},
    {"ExtractHyperLinks", "ExtractHyperLinks(sOutFile, sKeyword, sMarker: string);"},
    {"GetHyperLinkFile", "GetHyperLinkFile(FileName, sHyperLink : string);"},
    {"GetURLFile", "GetURLFile(FileName, sURL : string);"},
    {"GoToURL", "GoToURL(URL: string);"},
    {"QuilloFunction", "QuilloFunction(sDes, sFunc : string);"},
    {"SetParam", "SetParam(ParamName, ParamValue : string);"},
    {"Writeln", "Writeln(Str: string);"},
    {"WriteToLog", "WriteToLog(sLogFile, sDateTime, Str: string);"},
};

// IsCompletionHeader compares by exact text, so the list and that check must share these two
// strings.
const QString kFunctionsHeader = QStringLiteral("(* functions *)");
const QString kProceduresHeader = QStringLiteral("(* procedures *)");

// Picks a routine's completion text: a kWritten entry first, then the library declaration without
// its first word, then the bare name.
QString entryFor(const char* name)
{
    for (const Written& w : kWritten)
        if (qstrcmp(w.name, name) == 0)
            return QString::fromLatin1(w.entry);
    const script::LibraryEntry* entry = script::FindLibraryEntry(QString::fromLatin1(name));
    if (!entry)
        return QString::fromLatin1(name); // not in the library: the bare name still completes
    // Trimmed first so leading blanks do not make the first space-separated field empty.
    const QString declaration = QString::fromLatin1(entry->declaration).trimmed();
    // section from field 1 keeps everything after the first space. For a declaration like
    // "procedure Sleep(ms: integer);" this gives "Sleep(ms: integer);".
    return declaration.section(QLatin1Char(' '), 1).trimmed();
}

// The order fixes the indexes SaveFilterIndex returns and SaveAsFileName reads: 0 login, 1 search,
// 2 all files.
QStringList saveFilters()
{
    return {QStringLiteral("Quillo Script Login Files (*.nbl)"), QStringLiteral("Quillo Script Search Files (*.nbs)"),
            QStringLiteral("All Files (*)")};
}

} // namespace

QString OpenScriptFolder()
{
    return GenericDir;
}

QString OpenScriptFilter()
{
    return QStringLiteral("Script Files (*.nbl *.nbs)");
}

QString SaveScriptFolder()
{
    QString folder = UserDir;
    // Only one trailing slash is removed.
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString SaveScriptFilters()
{
    return saveFilters().join(QStringLiteral(";;"));
}

int SaveFilterIndex(const QString& filterEntry)
{
    // indexOf gives -1 for an entry not in the list, which max turns into 0, the login filter.
    return std::max(0, int(saveFilters().indexOf(filterEntry)));
}

QString SaveAsFileName(const QString& chosen, int filterIndex)
{
    // Any existing suffix wins, even one that does not fit the filter: "a.txt" with filter 1 stays
    // "a.txt".
    if (!QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    // With filter 0, "login" becomes "login.nbl".
    if (filterIndex == 0)
        return chosen + QStringLiteral(".nbl");
    if (filterIndex == 1)
        return chosen + QStringLiteral(".nbs");
    // Filter 2, and any other index, leaves a name without a suffix as it is.
    return chosen;
}

QString EditorCaption(const QString& filePath)
{
    return QStringLiteral("Quillo Script Editor - ") + QFileInfo(filePath).fileName();
}

QString CaretStatusText(int line, int column)
{
    // Line fills the translated pattern's first placeholder and column the second. The leading
    // space pads the text inside the status panel.
    return QLatin1Char(' ') + TranslateText(QStringLiteral("SCRIPT_STATUS_LINE")).arg(line).arg(column);
}

QString CannotFindText(const QString& text)
{
    return QStringLiteral("Cannot find \"%1\"").arg(text);
}

QString SaveChangesQuestion(const QString& oldFilePath)
{
    return QStringLiteral("Changes have been made to \"%1\"? Do you want to save changes?")
        .arg(QFileInfo(oldFilePath).fileName());
}

bool LacksScriptEnd(const QStringList& lines)
{
    // Joining and upper-casing lets both checks ignore case. They are plain substring searches
    // over the whole text.
    const QString text = lines.join(QLatin1Char('\n')).toUpper();
    // True only when OnDocumentComplete appears and QuilloScriptEnd appears nowhere. A script
    // without OnDocumentComplete always passes.
    return text.contains(QLatin1String("ONDOCUMENTCOMPLETE")) && !text.contains(QLatin1String("QUILLOSCRIPTEND"));
}

QString ScriptEndRequiredText()
{
    return QStringLiteral("The QuilloScriptEnd function is required inside OnDocumentComplete to indicate point of "
                          "script termination.");
}

QStringList CompletionEntries()
{
    // The result is a header, the 40 functions, a header and the 26 procedures, 68 entries in this
    // order.
    QStringList list {kFunctionsHeader};
    for (const char* name : kFunctions)
        list.append(entryFor(name));
    list.append(kProceduresHeader);
    for (const char* name : kProcedures)
        list.append(entryFor(name));
    return list;
}

bool IsCompletionHeader(const QString& entry)
{
    return entry == kFunctionsHeader || entry == kProceduresHeader;
}

bool SelectionNamesOtherScript(const QStringList& captionsUp, const QString& scriptFileName)
{
    // An empty selection names nothing, so nothing loads.
    if (captionsUp.isEmpty())
        return false;
    // A root stands for the template; once it is loaded, selecting the root again loads nothing.
    if (captionsUp.size() == 1)
        return QFileInfo(scriptFileName).absoluteFilePath() !=
               QFileInfo(GenericDir + QStringLiteral("Template.nbs")).absoluteFilePath();
    // Only file names are compared, upper-cased, so a same-named script in another folder counts
    // as already loaded.
    const QString loaded = QFileInfo(scriptFileName).fileName().toUpper();
    const QString upper = captionsUp.first().toUpper();
    // The node's caption needs ".NBS" or ".NBL" anywhere in it, not only as its extension.
    const bool script = upper.contains(QLatin1String(".NBS")) || upper.contains(QLatin1String(".NBL"));
    // The path is built from the whole caption chain. A script-looking caption whose path is a
    // folder loads nothing.
    if (!script || QFileInfo(script::NodeToPath(captionsUp)).isDir())
        return false;
    // The whole caption is compared with the loaded file's name.
    return upper != loaded;
}

} // namespace quillo::authoring
