#include "activescript/HostObjectsModule.h"

#include "activescript/ModuleLoader.h"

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
            e.make = reinterpret_cast<HostObjectsMakeFn>(
                moduleEntry(QUILLO_HOSTOBJECTS_MODULE, "quillo_hostobjects_make", &e.error));
            e.prompter = reinterpret_cast<HostObjectsPrompterFn>(
                moduleEntry(QUILLO_HOSTOBJECTS_MODULE, "quillo_hostobjects_prompter", &e.error));
            if (!e.prompter)
                e.make = nullptr;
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
