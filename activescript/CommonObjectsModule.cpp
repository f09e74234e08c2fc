#include "activescript/CommonObjectsModule.h"

#include "activescript/ScriptRun.h"

#include "activescript/ModuleLoader.h"
#include "vbscript/Engine.h"

#include <atomic>
#include <algorithm>
#include <chrono>
#include <thread>

namespace activescript {

namespace {

struct Entries {
    CommonObjectsMakeFn make = nullptr;
    CommonObjectsWaitFn wait = nullptr;
    CommonObjectsCancelFn cancel = nullptr;
    std::string error;
};

std::atomic<bool> loaded {false};

const Entries& entries()
{
    static const Entries e = [] {
        Entries found;
        found.make = reinterpret_cast<CommonObjectsMakeFn>(
            moduleEntry(QUILLO_COMMONOBJECTS_MODULE, "quillo_commonobjects_make", &found.error));
        found.wait = reinterpret_cast<CommonObjectsWaitFn>(
            moduleEntry(QUILLO_COMMONOBJECTS_MODULE, "quillo_commonobjects_wait", &found.error));
        found.cancel = reinterpret_cast<CommonObjectsCancelFn>(
            moduleEntry(QUILLO_COMMONOBJECTS_MODULE, "quillo_commonobjects_cancel", &found.error));
        if (!found.wait || !found.cancel)
            found.make = nullptr;
        loaded = found.make != nullptr;
        return found;
    }();
    return e;
}

} // namespace

bool isCommonProgId(const std::string& progId)
{
    using vbscript::sameName;
    for (const char* id :
         {"MSXML2.XMLHTTP", "MSXML2.XMLHTTP.3.0", "MSXML2.XMLHTTP.6.0", "Microsoft.XMLHTTP", "MSXML2.ServerXMLHTTP",
          "MSXML2.ServerXMLHTTP.3.0", "MSXML2.ServerXMLHTTP.6.0", "WinHttp.WinHttpRequest.5.1", "MSXML2.DOMDocument",
          "MSXML2.DOMDocument.3.0", "MSXML2.DOMDocument.6.0", "Microsoft.XMLDOM", "Microsoft.FreeThreadedXMLDOM",
          "MSXML2.FreeThreadedDOMDocument", "MSXML2.FreeThreadedDOMDocument.6.0", "ADODB.Stream", "WScript.Network"})
        if (sameName(progId, id))
            return true;
    return false;
}

std::shared_ptr<vbscript::Object> createCommonObject(const std::string& progId)
{
    const Entries& module = entries();
    if (!module.make)
        throw vbscript::ScriptError(429, vbscript::errorDescription(429), progId + " (" + module.error + ")");
    std::shared_ptr<vbscript::Object> made;
    module.make(progId.c_str(), made);
    if (!made)
        throw vbscript::ScriptError(429, vbscript::errorDescription(429), progId);
    return made;
}

void cancelCommonObjects()
{
    if (loaded)
        entries().cancel();
}

void sleepDeliveringEvents(int64_t ms)
{
    // In slices, so that a stop ends the sleep even when it came just before it
    // began (a wait counts only the stops made while it waits).
    constexpr auto kSlice = std::chrono::milliseconds(50);
    const std::atomic<bool>* stop = CurrentRunStopRequest();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (stop && *stop)
            return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        const auto slice = std::min<std::chrono::milliseconds>(left, kSlice);
        if (loaded)
            entries().wait(slice.count());
        else
            std::this_thread::sleep_for(slice);
    }
}

} // namespace activescript
