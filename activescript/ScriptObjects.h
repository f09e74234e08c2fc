// The objects the script host offers to scripts: App and WScript, and what
// CreateObject makes (Scripting.Dictionary, Scripting.FileSystemObject,
// WScript.Shell). Plain C++: the objects that need Qt, and the prompts, come
// from the host objects that a program links (LinkedObjects.h) or else from a
// module loaded at their first use, so that a run that needs neither starts
// without Qt. HTTP, XML, ADODB.Stream and WScript.Network come from their own
// module (CommonObjectsModule.h).
#pragma once

#include "activescript/MemberObject.h"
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
    // Batch use: a line to standard output. Interactive use: none, Echo shows a message box.
    std::function<void(const std::string&)> echo;
};

// App: GetExeName and ShowMessage (through hostPrompter()).
std::shared_ptr<vbscript::Object> createAppObject();
std::shared_ptr<vbscript::Object> createWScriptObject(const ScriptContext& context);
// Raises 429 "ActiveX component can't create object" naming an unknown ProgID.
std::shared_ptr<vbscript::Object> createObject(const std::string& progId);

// MsgBox, InputBox and the host objects' messages.
vbscript::Prompter& hostPrompter();

// The host objects a program links: maker makes the objects of the known
// ProgIDs; prompter asks the user. Until a program sets them they come from
// the host objects module, whose prompts are those of a batch run.
using ObjectMaker = std::shared_ptr<vbscript::Object> (*)(const std::string& progId);
void setHostObjects(ObjectMaker maker, vbscript::Prompter* prompter);

} // namespace activescript
