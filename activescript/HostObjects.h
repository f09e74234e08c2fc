// The objects the script host offers to scripts: App, WScript, and what
// CreateObject makes (Scripting.FileSystemObject, WScript.Shell).
#pragma once

#include "MemberObject.h"
#include "vbscript/Engine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace activescript {

// What the WScript object reports and where its output goes.
struct ScriptContext {
    std::string scriptFullName;
    std::vector<std::string> arguments;
    std::function<void(const std::string&)> echo;
};

// App: GetExeName and ShowMessage (through the process prompts).
std::shared_ptr<vbscript::Object> createAppObject();
std::shared_ptr<vbscript::Object> createWScriptObject(const ScriptContext& context);
// Raises 429 "ActiveX component can't create object" naming an unknown ProgID.
std::shared_ptr<vbscript::Object> createObject(const std::string& progId);
std::shared_ptr<vbscript::Object> createShellObject();

// MsgBox and InputBox of VBScript through the process prompts.
class PromptsPrompter : public vbscript::Prompter {
public:
    int msgBox(const std::string& text, int buttons, const std::string& title) override;
    bool inputBox(const std::string& prompt, const std::string& title, std::string& value) override;
};

// The text of a message or button answer for the language's button codes (vbOKOnly, vbYesNo, ...).
int askWithButtons(const std::string& text, int buttons, const std::string& title);

} // namespace activescript
