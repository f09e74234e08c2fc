// Page reading: links, tables, the address and title, downloads, printing,
// saving and page scripts, on the document and browser the host chooses.
#include "functions/PageFunctionsCommon.h"
#include "functions/PrintSpooler.h"
#include "platform/NestedLoop.h"
#include "functions/ScriptText.h"
#include "core/UrlText.h"

#include "core/Settings.h"
#include "platform/Prompts.h"
#include "core/Session.h"
#include "functions/SystemFiles.h"
#include "browser/DevToolsDriver.h"
#include "browser/PageAgent.h"
#include "browser/Waiter.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <array>
#include <stdexcept>

namespace quillo::script {

namespace {

using browser::Condition;
using browser::ElementAction;
using browser::ElementQuery;

// Links (A elements) in document order that satisfy the conditions.
QList<QJsonObject> links(browser::PageDriver& page, QList<Condition> where, QStringList read,
                         ElementAction::Type action = ElementAction::Type::None, bool firstOnly = false)
{
    // Only A elements are searched. The caller's conditions narrow the set, and each result object
    // holds the properties named in read.
    ElementQuery q;
    q.tags = QStringList {"A"};
    q.where = std::move(where);
    q.read = std::move(read);
    q.action.type = action;
    q.firstOnly = firstOnly;
    return browser::PageAgent(page).find(q);
}

// The keyword is trimmed and upper-cased here, matching the trim and upper flags set on the same
// condition.
Condition textIs(const QString& keyword)
{
    Condition c;
    c.property = "innerText";
    c.value = TrimBlanks(keyword).toUpper();
    c.trim = true;
    c.upper = true;
    return c;
}

// Clicks the first link that satisfies the conditions; returns its outer HTML.
std::optional<QString> clickLink(HostContext& host, QList<Condition> where)
{
    browser::PageDriver* page = host.documentPage();
    if (!page)
        return std::nullopt;
    // Only the first match is clicked. Its outer HTML is read so that the callers can trace it or
    // remember which link it was.
    const auto found = links(*page, std::move(where), {"outerHTML"}, ElementAction::Type::Click, true);
    if (found.isEmpty())
        return std::nullopt;
    return found.first()["outerHTML"].toString();
}

void ClickHyperLink(HostContext& host, pascal::NativeCall& call)
{
    const QString keyword = ArgText(call, 0);
    // The trace line is written only when a link was clicked; the script always gets the boolean.
    const bool clicked = clickLink(host, {textIs(keyword)}).has_value();
    if (clicked)
        host.trace("ClickHyperlink: " + Quoted(keyword));
    call.returnBoolean(clicked);
}

// The next link of that text not clicked since the last Navigate.
void ClickMultiHyperLink(HostContext& host, pascal::NativeCall& call)
{
    const QString keyword = ArgText(call, 0);
    Condition notClicked;
    notClicked.property = "outerHTML";
    notClicked.op = Condition::Op::NotIn;
    // Links are excluded by their outer HTML, so two links with identical HTML count as one: once
    // either is clicked, neither matches again.
    notClicked.values = host.state().ClickedLinks;
    const std::optional<QString> html = clickLink(host, {textIs(keyword), notClicked});
    if (html) {
        // The link is recorded after the click, so the next call moves on to the following link;
        // after the last one, a call returns false.
        host.state().ClickedLinks.append(*html);
        host.trace("ClickMultiHyperLink: " + Quoted(keyword));
    }
    call.returnBoolean(html.has_value());
}

void ClickPartialHyperLink(HostContext& host, pascal::NativeCall& call)
{
    const QString keyword = ArgText(call, 0);
    const QString part = TrimBlanks(keyword).toUpper();
    std::optional<QString> html;
    // An empty or all-blank keyword would be contained in every link text, so nothing is clicked
    // and the result is false.
    if (!part.isEmpty()) {
        Condition c = textIs(keyword);
        c.op = Condition::Op::Contains;
        html = clickLink(host, {c});
    }
    if (html)
        host.trace("ClickPartialHyperLink: " + Quoted(keyword));
    call.returnBoolean(html.has_value());
}

void HyperLinkExists(HostContext& host, pascal::NativeCall& call)
{
    browser::PageDriver* page = host.documentPage();
    Condition c;
    c.property = "innerText";
    c.value = TrimBlanks(ArgText(call, 0));
    // Unlike in ClickHyperLink, no upper flag is set, so letter case must match and only
    // surrounding blanks are ignored. Without a page the result is false.
    c.trim = true;
    call.returnBoolean(page && !links(*page, {c}, {}, ElementAction::Type::None, true).isEmpty());
}

// One line per link whose outer HTML holds the marker: [keyword TAB] outer text TAB address.
void ExtractHyperLinks(HostContext& host, pascal::NativeCall& call)
{
    const QString file = ArgText(call, 0);
    const QString keyword = ArgText(call, 1);
    const QString marker = ArgText(call, 2).toUpper();
    browser::PageDriver* page = host.documentPage();
    // Without a page or with an empty marker, no file is touched.
    if (!page || marker.isEmpty())
        return;
    Condition c;
    c.property = "outerHTML";
    c.op = Condition::Op::Contains;
    c.value = marker;
    c.trim = true;
    c.upper = true;
    // With keyword "K", a line reads "K<TAB>Home<TAB>/index.htm"; an all-blank keyword adds no
    // first column.
    for (const QJsonObject& link : links(*page, {c}, {"outerText", "outerHTML"})) {
        QString line = link["outerText"].toString() + '\t' + LinkAddress(link["outerHTML"].toString());
        if (!TrimBlanks(keyword).isEmpty())
            line.prepend(keyword + '\t');
        // A failed write shows a message and stops; lines already appended stay in the file.
        if (!AppendLogLine(file.toStdString(), "", line.toStdString(), 0)) {
            prompts().showMessage("Error in writing to file " + file);
            return;
        }
    }
}

// The words of the search text: split at every blank; empty words never match.
QStringList topicWords(const QString& search)
{
    // For "a  b " split gives ["a", "", "b", ""]; the trailing blank piece is dropped and the
    // empty ones removed, leaving ["a", "b"]. split always returns at least one element, so last()
    // has one to read.
    QStringList words = search.split(QLatin1Char(' '));
    if (TrimBlanks(words.last()).isEmpty())
        words.removeLast();
    words.removeAll(QString());
    return words;
}

void GetTopicURLS(HostContext& host, pascal::NativeCall& call)
{
    const QStringList words = topicWords(ArgText(call, 0));
    browser::PageDriver* page = host.documentPage();
    QString result;
    if (page && !words.isEmpty()) {
        for (const QJsonObject& link : links(*page, {}, {"outerText", "outerHTML"})) {
            const QString text = link["outerText"].toString();
            // A link is added once for each word its text contains, with letter case ignored, so a
            // link matching two words appears twice in the result.
            for (const QString& word : words) {
                if (!text.toUpper().contains(word.toUpper()))
                    continue;
                result += "<p>" + link["outerHTML"].toString() + "</p>";
                host.trace("GetTopicURLS: " + text);
            }
        }
    }
    call.returnStr(toScript(result));
}

void InsertDomainToURLS(HostContext&, pascal::NativeCall& call)
{
    // The result goes back into the var parameter sText (index 1), not into a return value.
    call.setStr(1, toScript(InsertDomain(ArgText(call, 0), ArgText(call, 1))));
}

void tableCell(HostContext& host, pascal::NativeCall& call, bool html)
{
    const int64_t table = call.integer(0), row = call.integer(1), cell = call.integer(2);
    browser::PageDriver* page = host.documentPage();
    std::optional<browser::TableCell> found;
    // Indexes outside 0..INT32_MAX never reach the page; they give the same empty answer as a
    // missing cell, with no trace line.
    const auto fits = [](int64_t v) { return v >= 0 && v <= INT32_MAX; };
    if (page && fits(table) && fits(row) && fits(cell))
        found = browser::PageAgent(*page).tableCell(int(table), int(row), int(cell));
    if (!found) {
        call.returnStr("");
        return;
    }
    // html selects outerHTML for GetTableCellURLS and innerText for GetTableCell; both are trimmed
    // of blanks.
    const QString text = TrimBlanks(html ? found->outerHTML : found->innerText);
    host.trace(QStringLiteral("GetTableCell: Table: %1 Row: %2 Cell: %3").arg(table).arg(row).arg(cell));
    host.trace(text);
    call.returnStr(toScript(text));
}

void GetTableCell(HostContext& host, pascal::NativeCall& call)
{
    tableCell(host, call, false);
}

void GetTableCellURLS(HostContext& host, pascal::NativeCall& call)
{
    tableCell(host, call, true);
}

void GetWebPageTitle(HostContext& host, pascal::NativeCall& call)
{
    browser::PageDriver* page = host.navigationPage();
    if (!page) {
        call.returnStr({});
        return;
    }
    // The stand-alone browser tells a changed title late: ask the document.
    if (dynamic_cast<browser::DevToolsDriver*>(page)) {
        // If the ping fails or runs past 5000 ms, the driver's own title below is used instead.
        const browser::AgentReply reply = browser::callAgentAndWait(*page, {{"op", "ping"}}, 5000);
        if (reply.ok) {
            call.returnStr(toScript(reply.result.value("title").toString()));
            return;
        }
    }
    call.returnStr(toScript(page->title()));
}

void ExtractURLParam(HostContext& host, pascal::NativeCall& call)
{
    const QString field = ArgText(call, 0);
    browser::PageDriver* page = host.navigationPage();
    bool found = false;
    // The address is read fully encoded, so the value keeps its percent escapes except %2F.
    // Without a page the value is empty and nothing is traced.
    const QString value = page ? UrlParamValue(page->url().toString(QUrl::FullyEncoded), field, &found) : QString();
    if (found)
        host.trace("ExtractURLParam: " + field + " = " + Quoted(value));
    call.returnStr(toScript(value));
}

void GetURLFile(HostContext& host, pascal::NativeCall& call)
{
    QString fileName = ArgText(call, 0);
    const QString address = ArgText(call, 1);
    browser::PageDriver* page = host.navigationPage();
    // Without a navigating page nothing is downloaded and no error is raised.
    if (!page)
        return;
    const QString ext = AddressExtension(address);
    if (!HasFileExtension(fileName) && !ext.isEmpty())
        fileName += '.' + ext;
    DownloadInto(*page, address, FreeNumberedName(fileName, ext));
}

// Downloads the targets of the links with that text: every absolute address into
// the file (the last one stays); the first relative one, resolved against the
// page, into the file or the next free numbered name, and stops there.
void GetHyperLinkFile(HostContext& host, pascal::NativeCall& call)
{
    const QString fileName = ArgText(call, 0);
    const QString text = ArgText(call, 1).toUpper();
    browser::PageDriver* page = host.documentPage();
    if (!page)
        return;
    // textIs supplies the flags. Its value is then replaced by the upper-cased link text, which,
    // unlike a ClickHyperLink keyword, is not trimmed.
    Condition c = textIs(QString());
    c.value = text;
    for (const QJsonObject& link : links(*page, {c}, {"outerHTML"})) {
        const QString address = LinkAddress(link["outerHTML"].toString());
        if (address.isEmpty())
            continue; // a link without an address has nothing to fetch
        if (IsWebAddress(address)) {
            DownloadInto(*page, QUrl::fromUserInput(address).toString(), fileName);
            continue;
        }
        const QString absolute = page->url().resolved(QUrl(address)).toString();
        DownloadInto(*page, absolute, FreeNumberedName(fileName, AddressExtension(absolute)));
        return;
    }
}

void PrintWebPage(HostContext& host, pascal::NativeCall& call)
{
    using browser::PrintCommand;
    using browser::PromptOption;
    const QString option = ArgText(call, 0);
    const QString prompt = ArgText(call, 1);
    static const QMap<QString, PrintCommand> commands {{"PRINT", PrintCommand::Print},
                                                       {"PRINTPREVIEW", PrintCommand::PrintPreview},
                                                       {"PAGESETUP", PrintCommand::PageSetup}};
    static const QMap<QString, PromptOption> options {{"DODEFAULT", PromptOption::Default},
                                                      {"PROMPTUSER", PromptOption::PromptUser},
                                                      {"DONTPROMPTUSER", PromptOption::DontPromptUser}};
    // Both options are matched without regard to letter case and checked before the page is looked
    // up. An unknown option shows a message instead of raising an error.
    if (!commands.contains(option.toUpper())) {
        prompts().showMessage("Print option undefined: " + option);
        return;
    }
    if (!options.contains(prompt.toUpper())) {
        prompts().showMessage("Prompt option undefined: " + prompt);
        return;
    }
    browser::PageDriver* page = host.navigationPage();
    if (!page)
        return;
    const PrintCommand command = commands[option.toUpper()];
    const PromptOption promptOption = options[prompt.toUpper()];
    // Printed without a dialog where the page itself prints on no paper (no view
    // shows it, or the stand-alone browser): a PDF in the user's folder, which
    // then goes to the default printer when there is one.
    QString pdf;
    // The PDF route is taken only for Print, only when no output file is set yet, only when no
    // dialog may appear (DontPromptUser or a non-interactive run), and only when the page cannot
    // print on paper.
    if (command == PrintCommand::Print && page->printOutputFile().isEmpty() &&
        (promptOption == PromptOption::DontPromptUser || !browser::PageDriver::interactive()) &&
        !page->printsOnPaper()) {
        const QString folder = UserDir + QStringLiteral("Printed/");
        if (!QDir().mkpath(folder))
            throw std::runtime_error(toScript("PrintWebPage: cannot create " + folder));
        // A time stamp down to milliseconds gives each print its own file name.
        pdf = folder + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss.zzz")) + ".pdf";
        page->setPrintOutputFile(pdf);
    }
    const browser::Outcome done = browser::printAndWait(*page, command, promptOption);
    // The output file is cleared before the outcome is checked, so a failed print does not
    // redirect the next one.
    if (!pdf.isEmpty())
        page->setPrintOutputFile({});
    if (!done.ok)
        throw std::runtime_error(toScript("PrintWebPage: " + done.error));
    host.trace("PrintWebPage: " + option + ' ' + prompt);
    if (!pdf.isEmpty()) {
        const QString title = page->title().isEmpty() ? page->url().toString() : page->title();
        const SpooledJob job = PrintOnDefaultPrinter(pdf, title);
        // An empty printer name means there is no default printer, and only a trace tells where
        // the PDF is. A printer that returns job id 0 did not take the job, which is a runtime
        // error.
        if (job.printer.isEmpty())
            host.trace("PrintWebPage: no printer" + (job.error.isEmpty() ? QString() : " (" + job.error + ")") +
                       ", the page went to " + pdf);
        else if (job.id == 0)
            throw std::runtime_error(toScript("PrintWebPage: the printer " + job.printer + " did not take the page (" +
                                              job.error + "); it is in " + pdf));
        else
            host.trace(QStringLiteral("PrintWebPage: the page went to the printer %1 as job %2 (a copy is in %3)")
                           .arg(job.printer)
                           .arg(job.id)
                           .arg(pdf));
    }
    // The printer's spooler holds a job sent from the PDF once it is sent.
    if (CmdAutoClose && pdf.isEmpty()) {
        // Gives the print job time before an unattended run closes the program.
        for (int i = 0; i < 10; ++i) {
            // Ten passes of an event loop, each quit by a one-second timer, wait about ten seconds
            // in all.
            QEventLoop loop;
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            ExecNested(loop);
        }
    }
}

void SaveWebPageToFile(HostContext& host, pascal::NativeCall& call)
{
    const QString fileName = ArgText(call, 0);
    browser::PageDriver* page = host.documentPage();
    if (!page)
        return;
    browser::saveDocumentAndWait(*page, fileName); // a failure is not reported
    // The trace line is written whether or not the save worked.
    host.trace("SaveWebPageToFile: " + Quoted(fileName));
}

void DeleteIECache(HostContext& host, pascal::NativeCall&)
{
    browser::PageDriver* page = host.navigationPage();
    if (!page)
        return;
    // Only the navigating page's browser is cleared; without one, the call does nothing.
    const browser::Outcome done = browser::clearCacheAndWait(*page);
    if (!done.ok)
        throw std::runtime_error(toScript("DeleteIECache: " + done.error));
    host.trace("IE cache deleted");
}

void ExecuteWebScript(HostContext& host, pascal::NativeCall& call)
{
    const QString code = ArgText(call, 0);
    const QString language = ArgText(call, 1);
    browser::PageDriver* page = host.documentPage();
    if (!page) {
        call.returnBoolean(false);
        return;
    }
    // The value the page script returns is discarded; the script gets true whenever the page
    // reports no error.
    const auto [outcome, value] = browser::execScriptAndWait(*page, code, language);
    if (!outcome.ok)
        throw std::runtime_error(toScript(outcome.error));
    host.trace(language + ' ' + code + " executed");
    call.returnBoolean(true);
}

// Position in the catalogue (the registration order), declaration, code.
constexpr LibraryEntry kPageReadFunctions[] = {
    {13, "function ClickHyperLink(sKeyword : string): boolean;",
     "Clicks the first link whose text is the keyword; true when one was clicked.", ClickHyperLink},
    {19, "procedure ExtractHyperLinks(sOutputFile, sKeyword, sMarker: string);",
     "Appends a line for each link whose HTML contains the marker (letter case ignored) to the output file: the "
     "keyword when given, the link's text and its address, separated by tabs.",
     ExtractHyperLinks},
    {20, "function HyperLinkExists(sLink: string): boolean;", "Whether the page has a link with exactly that text.",
     HyperLinkExists},
    {21, "function ClickPartialHyperLink(sKeyword : string): boolean;",
     "Clicks the first link whose text contains the keyword.", ClickPartialHyperLink},
    {22, "procedure GetHyperLinkFile(sFileName, sHyperLink: string);",
     "Downloads the target of the link with that text into the file.", GetHyperLinkFile},
    {23, "procedure GetURLFile(sFileName, sURL: string);",
     "Downloads the address into the file, with the page's cookies.", GetURLFile},
    {25, "function ClickMultiHyperLink(sKeyword : string): boolean;",
     "Clicks the next link with that text that this run has not clicked yet.", ClickMultiHyperLink},
    {32, "function ExecuteWebScript(sScript, sLanguage : string): boolean;",
     "Runs the code in the page itself (JavaScript); an error in the page is a runtime error of the script.",
     ExecuteWebScript},
    {33, "procedure DeleteIECache;", "Empties the browser's cache of pages and files.", DeleteIECache},
    {36, "procedure PrintWebPage(sPrintOption, sPrompt: string);",
     "Prints the page, shows the print preview or the page set-up, as the option says.", PrintWebPage},
    {37, "function GetTableCell(TablePos, RowPos, CellPos : integer): string;",
     "The text of a cell of a table: table, row and cell counted from 0 in document order.", GetTableCell},
    {41, "procedure SaveWebPageToFile(sFileName: string);", "Saves the page's document, as it is now, into the file.",
     SaveWebPageToFile},
    {42, "function GetWebPageTitle: string;", "The title of the page shown.", GetWebPageTitle},
    {45, "function ExtractURLParam(sField: string): string;", "The value of a query parameter of the page's address.",
     ExtractURLParam},
    {48, "function GetTableCellURLS(TablePos, RowPos, CellPos : integer): string;",
     "The HTML of a cell of a table (with its links), counted as in GetTableCell.", GetTableCellURLS},
    {49, "function GetTopicURLS(sSearchStr: string): string;",
     "The links whose text contains any of the words, as HTML.", GetTopicURLS},
    {52, "procedure InsertDomainToURLS(sDomain: string; var sText: string);",
     "Puts the domain in front of every relative href in the text.", InsertDomainToURLS},
};

} // namespace

// The entries come in the table's order, which is not sorted by catalogue position.
std::span<const LibraryEntry> PageReadFunctions()
{
    return kPageReadFunctions;
}

} // namespace quillo::script
