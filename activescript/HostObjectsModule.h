// The host objects module (libquillo-hostobjects.so): the objects that need Qt
// and the prompts of a batch run, for a program that does not link them.
#pragma once

#include "vbscript/Engine.h"

#include <memory>
#include <string>

namespace activescript {

class ModuleHostObjects {
public:
    // The object of a known ProgID; raises 429 naming the module when it cannot be loaded.
    virtual std::shared_ptr<vbscript::Object> make(const std::string& progId) = 0;
    // Messages as a batch run shows them; raises as make() does.
    virtual vbscript::Prompter& prompter() = 0;

protected:
    ~ModuleHostObjects() = default;
};

// Loads the module at the first use of what it holds.
ModuleHostObjects& moduleHostObjects();

// The module's extern "C" entries.
using HostObjectsMakeFn = void (*)(const char* progId, std::shared_ptr<vbscript::Object>& made);
using HostObjectsPrompterFn = vbscript::Prompter* (*)();

} // namespace activescript
