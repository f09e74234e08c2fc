#include "HostObjectsModule.h"

#include "ModuleLoader.h"

#include <dlfcn.h>

namespace activescript {

namespace {

class Loaded final : public ModuleHostObjects, public vbscript::Prompter {
public:
    std::shared_ptr<vbscript::Object> make(const std::string& progId) override
    {
        std::shared_ptr<vbscript::Object> made;
        entries(progId).make(progId.c_str(), made);
        return made;
    }
    vbscript::Prompter& prompter() override { return *this; }
    int msgBox(const std::string& text, int buttons, const std::string& title) override
    {
        return entries("MsgBox").prompter()->msgBox(text, buttons, title);
    }
    bool inputBox(const std::string& prompt, const std::string& title, std::string& value) override
    {
        return entries("InputBox").prompter()->inputBox(prompt, title, value);
    }

private:
    struct Entries {
        HostObjectsMakeFn make = nullptr;
        HostObjectsPrompterFn prompter = nullptr;
        std::string error;
    };
    // Loaded once; what cannot be loaded raises 429 with the loader's message.
    const Entries& entries(const std::string& what)
    {
        static const Entries loaded = [] {
            Entries e;
            if (void* module = loadModule(QUILLO_HOSTOBJECTS_MODULE, &e.error)) {
                e.make = reinterpret_cast<HostObjectsMakeFn>(dlsym(module, "quillo_hostobjects_make"));
                e.prompter = reinterpret_cast<HostObjectsPrompterFn>(dlsym(module, "quillo_hostobjects_prompter"));
                if (!e.make || !e.prompter) {
                    e.error = dlerror();
                    e.make = nullptr;
                }
            }
            return e;
        }();
        if (!loaded.make)
            throw vbscript::ScriptError(429, vbscript::errorDescription(429), what + " (" + loaded.error + ")");
        return loaded;
    }
};

} // namespace

ModuleHostObjects& moduleHostObjects()
{
    static Loaded loaded;
    return loaded;
}

} // namespace activescript
