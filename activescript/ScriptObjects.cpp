#include "activescript/ScriptObjects.h"

#include "activescript/ScriptRun.h"

#include "activescript/CommonObjectsModule.h"
#include "activescript/Dictionary.h"
#include "activescript/HostObjectsModule.h"
#include "platform/ModuleFile.h"

#include <filesystem>

namespace activescript {

namespace {

using vbscript::raise;

ObjectMaker linkedMaker = nullptr;
vbscript::Prompter* linkedPrompter = nullptr;

// The text of a message argument: none and Empty show an empty box.
std::string messageText(const Args& a)
{
    return a.empty() || a[0].isEmpty() ? std::string() : a[0].isNull() ? std::string("Null") : a[0].toString();
}

} // namespace

void setHostObjects(ObjectMaker maker, vbscript::Prompter* prompter)
{
    linkedMaker = maker;
    linkedPrompter = prompter;
}

vbscript::Prompter& hostPrompter()
{
    return linkedPrompter ? *linkedPrompter : moduleHostObjects().prompter();
}

std::shared_ptr<vbscript::Object> createObject(const std::string& progId)
{
    if (vbscript::sameName(progId, "Scripting.Dictionary"))
        return createDictionary();
    if (vbscript::sameName(progId, "Scripting.FileSystemObject") || vbscript::sameName(progId, "WScript.Shell")) {
        if (linkedMaker)
            return linkedMaker(progId);
        return moduleHostObjects().make(progId);
    }
    if (isCommonProgId(progId))
        return createCommonObject(progId);
    throw vbscript::ScriptError(429, vbscript::errorDescription(429), progId);
}

std::shared_ptr<vbscript::Object> createAppObject()
{
    auto app = std::make_shared<MemberObject>("App");
    app->method("GetExeName", [](Args&) { return Variant::string(quillo::ProgramFileName()); });
    app->method("ShowMessage", [](Args& a) {
        hostPrompter().msgBox(messageText(a), 0, std::string());
        return Variant();
    });
    return app;
}

std::shared_ptr<vbscript::Object> createWScriptObject(const ScriptContext& context)
{
    auto ws = std::make_shared<MemberObject>("Object");
    const std::string full = context.scriptFullName;
    ws->method("Echo", [echo = context.echo](Args& a) {
        std::string line;
        for (size_t i = 0; i < a.size(); ++i)
            line += (i ? " " : "") + (a[i].isNull() ? std::string("Null") : a[i].toString());
        if (echo)
            echo(line);
        else
            hostPrompter().msgBox(line, 0, "Windows Script Host");
        return Variant();
    });
    ws->method("Sleep", [](Args& a) {
        requireArgs(a, 1, 1);
        const int64_t ms = a[0].toLong();
        if (ms < 0)
            raise(5);
        sleepDeliveringEvents(ms);
        if (CurrentVBScriptRunStopped())
            throw vbscript::StopRun {0};
        return Variant();
    });
    ws->method("Quit", [](Args& a) -> Variant { throw vbscript::StopRun {int(intArg(a, 0, 0))}; });
    ws->method("CreateObject", [](Args& a) {
        requireArgs(a, 1, 2);
        return Variant::object(createObject(a[0].toString()));
    });
    ws->property("ScriptFullName", [full](Args&) { return Variant::string(full); });
    ws->property("ScriptName",
                 [full](Args&) { return Variant::string(std::filesystem::path(full).filename().string()); });
    ws->property("Name", [](Args&) { return Variant::string("Windows Script Host"); });
    ws->property("FullName", [](Args&) { return Variant::string(quillo::ProgramFileName()); });
    ws->property("Version", [](Args&) { return Variant::string("5.8"); });
    ws->property("Interactive", [](Args&) { return Variant::boolean(true); });

    auto arguments = std::make_shared<MemberObject>("Object");
    std::vector<Variant> items;
    for (const std::string& arg : context.arguments)
        items.push_back(Variant::string(arg));
    arguments->method("Item", [items](Args& a) {
        requireArgs(a, 1, 1);
        const int64_t i = a[0].toLong();
        if (i < 0 || i >= int64_t(items.size()))
            raise(9);
        return items[size_t(i)];
    });
    arguments->property("Count", [items](Args&) { return Variant::integer(int64_t(items.size())); });
    arguments->property("Length", [items](Args&) { return Variant::integer(int64_t(items.size())); });
    arguments->defaultMember("Item");
    arguments->enumerate = [items] { return items; };
    ws->property("Arguments", [arguments](Args&) { return Variant::object(arguments); });
    return ws;
}

} // namespace activescript
