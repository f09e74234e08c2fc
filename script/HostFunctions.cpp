// Script end, navigation and the choice of browser.
#include "ScriptRunner.h"
#include "ScriptLibrary.h"
#include "Session.h"
#include "PageDriver.h"
#include "Waiter.h"

#include <array>
#include <stdexcept>

namespace quillo::script {

namespace {

// Reads script argument i as UTF-8. The explicit length keeps any zero bytes inside the text
// instead of stopping at the first one.
QString arg(pascal::NativeCall& c, int i)
{
    const std::string s = c.str(i);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The runner, for the functions that attach or open windows; null in a host
// that offers only the shared context.
ScriptRunner* runner(HostContext& host)
{
    // qobject_cast gives null both when the host object is missing and when it is some other
    // QObject type, so every caller here checks the result.
    return qobject_cast<ScriptRunner*>(host.hostObject());
}

// With a runner, ending is left to EndScript. Without one, both the host's flag and the
// process-wide quillo::ScriptEnded are set, which makes IsPartOf answer false from then on.
void QuilloScriptEnd(HostContext& host, pascal::NativeCall&)
{
    if (ScriptRunner* f = runner(host)) {
        f->EndScript();
        return;
    }
    host.state().ScriptEnded = true;
    quillo::ScriptEnded = true;
}

void IsPartOf(HostContext& host, pascal::NativeCall& c)
{
    if (host.state().ScriptEnded) {
        c.returnBoolean(false);
        return;
    }
    // An empty sSubStr is ruled out because find would match it at position 0. So IsPartOf('',
    // 'abc') is false and IsPartOf('b', 'abc') is true; the comparison is case-sensitive.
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

// Accepts its two arguments and does nothing, so scripts that call it run on without effect.
void QuilloFunction(HostContext&, pascal::NativeCall&) { }

void Navigate(HostContext& host, pascal::NativeCall& c)
{
    // The links and both ended flags are cleared before the page check, so a later IsPartOf
    // answers again even in a host without a navigation page. The navigation itself is not
    // awaited.
    host.state().ClickedLinks.clear();
    host.state().ScriptEnded = false;
    quillo::ScriptEnded = false;
    if (browser::PageDriver* page = host.navigationPage())
        page->navigate(ScriptAddress(arg(c, 0)));
}

void GoToURL(HostContext& host, pascal::NativeCall& c)
{
    browser::PageDriver* page = host.navigationPage();
    if (!page)
        return;
    const QUrl url = ScriptAddress(arg(c, 0));
    // The Outcome handed to done comes back from await. An empty result is reported as unanswered
    // and a failed one with its own error text, both as exceptions that end the call. Unlike
    // Navigate, the ended flags are left as they are.
    const auto outcome = browser::await<browser::Outcome>(
        [page, url](std::function<void(const browser::Outcome&)> done) { page->navigate(url, done); });
    if (!outcome)
        throw std::runtime_error("Navigation request to " + c.str(0) + " was not answered");
    if (!outcome->ok)
        throw std::runtime_error(outcome->error.toStdString());
}

void GoHome(HostContext& host, pascal::NativeCall&)
{
    // Uses the script browser, not the navigation page that Navigate and GoToURL drive.
    if (browser::PageDriver* page = host.scriptBrowser())
        page->goHome();
}

void SetExecuteBrowser(HostContext& host, pascal::NativeCall& c)
{
    // The name is compared ignoring case, so 'ie' and 'IE' both select ebExternal; any other text
    // selects ebEmbedded, and the result is always true. Only a switch away from ebEmbedded opens
    // CurrentHomePage outside, so repeating the call opens nothing more.
    if (arg(c, 0).toUpper() == QLatin1String("IE")) {
        if (host.state().ExecuteBrowser == ebEmbedded)
            if (ScriptRunner* f = runner(host))
                f->OpenInExternalBrowser(CurrentHomePage);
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
    // Returns true whether or not a runner was there to attach.
    if (ScriptRunner* f = runner(host))
        f->AttachExternalBrowser();
    c.returnBoolean(true);
}

void OpenInternetExplorer(HostContext& host, pascal::NativeCall& c)
{
    ScriptRunner* f = runner(host);
    // Without a runner the call returns quietly. After the external instance opens sURL, GoToURL
    // reuses the same call, so argument 0 is also loaded and awaited in the navigation page.
    if (!f)
        return;
    if (!f->StartExternalBrowserInstance())
        throw std::runtime_error("The stand-alone browser could not be started: " +
                                 f->lastBrowserError().toStdString());
    f->OpenInExternalBrowser(arg(c, 0));
    GoToURL(host, c);
}

// Position in the catalogue (the registration order), declaration, code.
constexpr LibraryEntry kHostFunctions[] = {
    {1, "procedure GoHome;", GoHome},
    {2, "procedure Navigate(URL : string);", Navigate},
    {10, "function IsLastScript : Boolean;", IsLastScript},
    {14, "function IsPartOf(sSubStr, sStr : string): boolean;", IsPartOf},
    {15, "function GetSelectedFunction: string;", GetSelectedFunction},
    {16, "procedure QuilloFunction(sDesc, sFunction : string);", QuilloFunction},
    {26, "procedure GoToURL(URL : string);", GoToURL},
    {35, "procedure QuilloScriptEnd;", QuilloScriptEnd},
    {46, "procedure OpenInternetExplorer(sURL : string);", OpenInternetExplorer},
    {83, "function GetActiveBrowserWindow: boolean;", GetActiveBrowserWindow},
    {89, "function IsExecuteScriptIE : boolean;", IsExecuteScriptIE},
    {90, "function SetExecuteBrowser(sBrowser: string) : boolean;", SetExecuteBrowser},
};

} // namespace

std::span<const LibraryEntry> HostFunctions()
{
    return kHostFunctions;
}

} // namespace quillo::script
