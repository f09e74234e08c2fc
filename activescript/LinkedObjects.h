// The host objects that need Qt, linked into a program: Scripting.FileSystemObject,
// WScript.Shell, and the prompts of the process (Prompts.h) as MsgBox and
// InputBox. The host objects module holds the same.
#pragma once

#include "activescript/ScriptObjects.h"

namespace activescript {

// MsgBox and InputBox through the process prompts.
class PromptsPrompter : public vbscript::Prompter {
public:
    int msgBox(const std::string& text, int buttons, const std::string& title) override;
    bool inputBox(const std::string& prompt, const std::string& title, std::string& value) override;
};

// The answer of a message box with the language's button codes (vbOKOnly, vbYesNo, ...).
int askWithButtons(const std::string& text, int buttons, const std::string& title);

// Scripting.FileSystemObject or WScript.Shell; null for another ProgID.
std::shared_ptr<vbscript::Object> makeLinkedObject(const std::string& progId);
std::shared_ptr<vbscript::Object> createShellObject();

// The script host's objects and prompts are these from now on (setHostObjects).
void useLinkedHostObjects();

} // namespace activescript
