/*
 * Looks up the JScript module's run and interrupt entry points once, on first use, and forwards
 * runs and interrupts to them. A module missing either entry counts as not loaded: runJScript then
 * returns an Error carrying the loader's message and never calls in.
 */
#include "activescript/JScriptModule.h"

#include "activescript/ModuleLoader.h"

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
        e.run = reinterpret_cast<JsRunFn>(moduleEntry(QUILLO_JSCRIPT_MODULE, "quillo_jscript_run", &e.error));
        e.interrupt =
            reinterpret_cast<JsInterruptFn>(moduleEntry(QUILLO_JSCRIPT_MODULE, "quillo_jscript_interrupt", &e.error));
        // With no interrupt entry a run could not be stopped, so the module is treated as
        // unloaded.
        if (!e.interrupt)
            e.run = nullptr;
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
