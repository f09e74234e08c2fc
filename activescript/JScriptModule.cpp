#include "JScriptModule.h"

#include "ModuleLoader.h"

#include <dlfcn.h>

namespace activescript {

namespace {

struct Entries {
    JsRunFn run = nullptr;
    JsInterruptFn interrupt = nullptr;
    std::string error;
};

// Loaded once for the process; it stays loaded.
const Entries& entries()
{
    static const Entries loaded = [] {
        Entries e;
        std::string error;
        if (void* module = loadModule(QUILLO_JSCRIPT_MODULE, &error)) {
            e.run = reinterpret_cast<JsRunFn>(dlsym(module, "quillo_jscript_run"));
            e.interrupt = reinterpret_cast<JsInterruptFn>(dlsym(module, "quillo_jscript_interrupt"));
            if (!e.run || !e.interrupt) {
                error = dlerror();
                e.run = nullptr;
            }
        }
        e.error = error;
        return e;
    }();
    return loaded;
}

} // namespace

RunResult runJScript(const JsRunHost& host, const std::string& source)
{
    RunResult result;
    const Entries& module = entries();
    if (!module.run) {
        result.outcome = RunResult::Error;
        result.description = "Cannot load the JScript engine: " + module.error;
        return result;
    }
    module.run(host, source, result);
    return result;
}

void interruptJScript(void* engine)
{
    // A run's engine exists only when the module is loaded.
    entries().interrupt(engine);
}

} // namespace activescript
