// The embedding interface.

#include "vbscript/Engine.h"

#include "vbscript/src/FastPaths.h"
#include "vbscript/src/Interp.h"
#include "vbscript/src/Parser.h"

namespace vbscript {

struct Engine::Impl {
    RunControl control;
    std::unique_ptr<Program> program;
    std::unique_ptr<Interp> interp;
    ScriptError error {0, ""};
    int exitCode = 0;

    void fail(const ScriptError& e)
    {
        error = e;
        if (error.line == 0)
            error.line = 1, error.column = 1;
    }
};

namespace {
std::atomic<bool> fastPathsByDefault {true};
}

void setFastPaths(bool on)
{
    fastPathsByDefault = on;
}

bool fastPaths()
{
    return fastPathsByDefault;
}

Engine::Engine() : impl_(std::make_unique<Impl>())
{
    impl_->control.fastPaths = fastPathsByDefault;
}

Engine::~Engine()
{
    if (impl_->interp)
        impl_->interp->releaseAll();
}

void Engine::addObject(const std::string& name, std::shared_ptr<Object> object)
{
    const std::string lower = lowerCase(name);
    auto& index = impl_->control.namedIndex;
    if (const auto it = index.find(lower); it != index.end()) {
        impl_->control.named[size_t(it->second)] = std::move(object);
        return;
    }
    index[lower] = int(impl_->control.named.size());
    impl_->control.named.push_back(std::move(object));
}

void Engine::setPrompter(Prompter* prompter)
{
    impl_->control.prompter = prompter;
}

void Engine::setObjectFactory(std::function<std::shared_ptr<Object>(const std::string&)> factory)
{
    impl_->control.factory = std::move(factory);
}

bool Engine::compile(std::string_view source)
{
    try {
        if (impl_->interp)
            impl_->interp->releaseAll();
        impl_->interp.reset();
        impl_->program = compileProgram(source);
        return true;
    } catch (const ScriptError& e) {
        impl_->fail(e);
    } catch (const std::bad_alloc&) {
        impl_->fail(ScriptError(1001, "Out of memory"));
    }
    impl_->program.reset();
    return false;
}

Outcome Engine::run()
{
    if (!impl_->program)
        return Outcome::Error;
    {
        // A stop request made before this point was for the last run.
        const std::lock_guard lock(impl_->control.stopLock);
        impl_->control.stopRequested = false;
    }
    impl_->exitCode = 0;
    if (impl_->interp)
        impl_->interp->releaseAll();
    impl_->interp = std::make_unique<Interp>(*impl_->program, impl_->control);
    Outcome outcome = Outcome::Error;
    try {
        impl_->interp->runMain();
        outcome = Outcome::Finished;
    } catch (const ScriptError& e) {
        impl_->fail(e);
    } catch (const StopRun& stop) {
        impl_->exitCode = stop.exitCode;
        outcome = Outcome::Stopped;
    } catch (const std::bad_alloc&) {
        impl_->fail(ScriptError(7, errorDescription(7)));
    }
    // Objects still referenced go now, their Class_Terminate with them.
    impl_->interp->releaseAll();
    return outcome;
}

Outcome Engine::execute(std::string_view source)
{
    return compile(source) ? run() : Outcome::Error;
}

const ScriptError& Engine::error() const
{
    return impl_->error;
}

int Engine::exitCode() const
{
    return impl_->exitCode;
}

void Engine::stop()
{
    RunControl& control = impl_->control;
    const std::lock_guard lock(control.stopLock);
    control.stopRequested.store(true, std::memory_order_relaxed);
    // The running interpreter's next statement looks at the request. Its own
    // count of that statement may overwrite this from its thread: it then sees
    // the request at its next checkpoint.
    if (control.countdown)
        control.countdown->store(1, std::memory_order_release);
}

void Engine::setStepHook(std::function<bool()> hook, uint32_t interval)
{
    impl_->control.hook = std::move(hook);
    impl_->control.hookInterval = interval ? interval : 1;
}

void Engine::setStepLimit(uint64_t steps)
{
    impl_->control.stepLimit = steps;
}

void Engine::setMaxCallDepth(int depth)
{
    impl_->control.maxDepth = depth;
}

void Engine::setMemoryLimit(size_t bytes)
{
    impl_->control.memoryLimit = bytes;
}

} // namespace vbscript
