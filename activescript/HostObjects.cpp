#include "HostObjects.h"

#include "FileSystemObject.h"
#include "ProgramFolder.h"
#include "Prompts.h"

#include <QFileInfo>
#include <QThread>

namespace activescript {

namespace {

using vbscript::raise;

QString q(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

int askWithButtons(const std::string& text, int buttons, const std::string& title)
{
    using quillo::MessageKind;
    const int kind = buttons & 0x70;
    const MessageKind messageKind = kind == 16   ? MessageKind::Error
                                    : kind == 48 ? MessageKind::Warning
                                    : kind == 64 ? MessageKind::Information
                                                 : MessageKind::Plain;
    switch (buttons & 7) {
    case 1: // OK/Cancel
        return quillo::prompts().confirm(q(text), q(title), true) ? 1 : 2;
    case 3: // Yes/No/Cancel
    case 4: // Yes/No
        return quillo::prompts().confirm(q(text), q(title), (buttons & 0x300) == 0) ? 6 : 7;
    case 5: // Retry/Cancel
        return quillo::prompts().confirm(q(text), q(title), true) ? 4 : 2;
    default:
        quillo::prompts().showMessage(q(text), messageKind, q(title));
        return 1;
    }
}

std::shared_ptr<vbscript::Object> createAppObject()
{
    auto app = std::make_shared<MemberObject>("App");
    app->method("GetExeName", [](Args&) { return Variant::string(quillo::ModuleFileName()); });
    app->method("ShowMessage", [](Args& a) {
        // Without an argument the box is empty rather than an error.
        const std::string text = a.empty() || a[0].isEmpty() ? std::string()
                                 : a[0].isNull()             ? std::string("Null")
                                                             : a[0].toString();
        quillo::prompts().showMessage(q(text));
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
        echo(line);
        return Variant();
    });
    ws->method("Sleep", [](Args& a) {
        requireArgs(a, 1, 1);
        const int64_t ms = a[0].toLong();
        if (ms < 0)
            raise(5);
        QThread::msleep(static_cast<unsigned long>(ms));
        return Variant();
    });
    ws->method("Quit", [](Args& a) -> Variant { throw vbscript::StopRun {int(intArg(a, 0, 0))}; });
    ws->method("CreateObject", [](Args& a) {
        requireArgs(a, 1, 2);
        return Variant::object(createObject(a[0].toString()));
    });
    ws->property("ScriptFullName", [full](Args&) { return Variant::string(full); });
    ws->property("ScriptName",
                 [full](Args&) { return Variant::string(QFileInfo(q(full)).fileName().toUtf8().toStdString()); });
    ws->property("Name", [](Args&) { return Variant::string("Windows Script Host"); });
    ws->property("FullName", [](Args&) { return Variant::string(quillo::ModuleFileName()); });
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

std::shared_ptr<vbscript::Object> createObject(const std::string& progId)
{
    if (vbscript::sameName(progId, "Scripting.FileSystemObject"))
        return createFileSystemObject();
    if (vbscript::sameName(progId, "WScript.Shell"))
        return createShellObject();
    throw vbscript::ScriptError(429, vbscript::errorDescription(429), progId);
}

int PromptsPrompter::msgBox(const std::string& text, int buttons, const std::string& title)
{
    return askWithButtons(text, buttons, title);
}

bool PromptsPrompter::inputBox(const std::string& prompt, const std::string& title, std::string& value)
{
    const auto answer = quillo::prompts().askText(QString::fromStdString(title), QString::fromStdString(prompt),
                                                  QString::fromStdString(value));
    if (!answer)
        return false;
    value = answer->toUtf8().toStdString();
    return true;
}

} // namespace activescript
