// Script end, navigation and the choice of browser.
#include "functions/ScriptLibrary.h"
#include "functions/ScriptSource.h"
#include "core/Session.h"
#include "browser/PageDriver.h"
#include "browser/Waiter.h"

#include <array>
#include <stdexcept>

namespace quillo::script {

namespace {

QString arg(pascal::NativeCall& c, int i)
{
    const std::string s = c.str(i);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

void QuilloScriptEnd(HostContext& host, pascal::NativeCall&)
{
    host.endScript();
}

void IsPartOf(HostContext& host, pascal::NativeCall& c)
{
    if (host.state().ScriptEnded) {
        c.returnBoolean(false);
        return;
    }
    const std::string sub = c.str(0);
    c.returnBoolean(!sub.empty() && c.str(1).find(sub) != std::string::npos);
}

void IsLastScript(HostContext& host, pascal::NativeCall& c)
{
    c.returnBoolean(host.state().RunIndex == -1);
}

void GetSelectedFunction(HostContext& host, pascal::NativeCall& c)
{
    c.returnStr(host.state().SelectedFunction.toUtf8().toStdString());
}

void QuilloFunction(HostContext&, pascal::NativeCall&) { }

void Navigate(HostContext& host, pascal::NativeCall& c)
{
    host.state().ClickedLinks.clear();
    host.state().ScriptEnded = false;
    if (browser::PageDriver* page = host.navigationPage())
        page->navigate(ScriptAddress(arg(c, 0)));
}

void GoToURL(HostContext& host, pascal::NativeCall& c)
{
    browser::PageDriver* page = host.navigationPage();
    if (!page)
        return;
    const QUrl url = ScriptAddress(arg(c, 0));
    const auto outcome = browser::await<browser::Outcome>(
        [page, url](std::function<void(const browser::Outcome&)> done) { page->navigate(url, done); });
    if (!outcome)
        throw std::runtime_error("Navigation request to " + c.str(0) + " was not answered");
    if (!outcome->ok)
        throw std::runtime_error(outcome->error.toStdString());
}

void GoHome(HostContext& host, pascal::NativeCall&)
{
    if (browser::PageDriver* page = host.scriptBrowser())
        page->goHome();
}

void SetExecuteBrowser(HostContext& host, pascal::NativeCall& c)
{
    if (arg(c, 0).toUpper() == QLatin1String("IE")) {
        if (host.state().ExecuteBrowser == ebEmbedded)
            host.openInExternalBrowser(CurrentHomePage);
        host.state().ExecuteBrowser = ebExternal;
    } else {
        host.state().ExecuteBrowser = ebEmbedded;
    }
    c.returnBoolean(true);
}

void IsExecuteScriptIE(HostContext& host, pascal::NativeCall& c)
{
    c.returnBoolean(host.state().ExecuteBrowser == ebExternal);
}

void GetActiveBrowserWindow(HostContext& host, pascal::NativeCall& c)
{
    host.attachExternalBrowser();
    c.returnBoolean(true);
}

void OpenInternetExplorer(HostContext& host, pascal::NativeCall& c)
{
    QString error;
    if (!host.startExternalBrowserInstance(&error))
        throw std::runtime_error("The stand-alone browser could not be started: " + error.toStdString());
    host.openInExternalBrowser(arg(c, 0));
    GoToURL(host, c);
}

// Position in the catalogue (the registration order), declaration, code.
constexpr LibraryEntry kHostFunctions[] = {
    {1, "procedure GoHome;", "Loads the signed-in user's home page in the script's browser.", GoHome},
    {2, "procedure Navigate(URL : string);",
     "Loads the address in the browser the script drives and clears the end flag, so that the script goes on at the "
     "next page load.",
     Navigate},
    {10, "function IsLastScript : Boolean;", "Whether the script is the last one of a run; true in every run.",
     IsLastScript},
    {14, "function IsPartOf(sSubStr, sStr : string): boolean;",
     "Whether the first text occurs in the second; false once the script has called QuilloScriptEnd.", IsPartOf},
    {15, "function GetSelectedFunction: string;", "The function link of the script that the user followed last.",
     GetSelectedFunction},
    {16, "procedure QuilloFunction(sDesc, sFunction : string);",
     "Declares a function link (a description and the address it stands for) for the page of function links; it does "
     "nothing when run.",
     QuilloFunction},
    {26, "procedure GoToURL(URL : string);", "Loads the address like Navigate but leaves the end flag as it is.",
     GoToURL},
    {35, "procedure QuilloScriptEnd;",
     "Marks the end of the script's run: IsPartOf is false from now on, and an unattended run ends.", QuilloScriptEnd},
    {46, "procedure OpenInternetExplorer(sURL : string);",
     "Opens a new stand-alone browser window at the address and makes it the one the script drives.",
     OpenInternetExplorer},
    {83, "function GetActiveBrowserWindow: boolean;",
     "Makes the last stand-alone browser window the one the script drives.", GetActiveBrowserWindow},
    {89, "function IsExecuteScriptIE : boolean;",
     "Whether the script drives the stand-alone browser rather than the embedded one.", IsExecuteScriptIE},
    {90, "function SetExecuteBrowser(sBrowser: string) : boolean;",
     "Chooses the browser the script drives: \"IE\" for the stand-alone browser, anything else for the embedded one.",
     SetExecuteBrowser},
};

} // namespace

std::span<const LibraryEntry> HostFunctions()
{
    return kHostFunctions;
}

} // namespace quillo::script
