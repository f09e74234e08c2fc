#pragma once

// Embedding interface of the VBScript engine: compile a script, add the named
// objects it sees as globals, run its global code, stop it from any thread,
// and read an error's number, position and description.

#include "vbscript/Object.h"
#include "vbscript/Variant.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vbscript {

// The memory a run may take before "Out of memory" (error 7), unless
// Engine::setMemoryLimit says otherwise: the heap's growth while it runs.
constexpr size_t kDefaultMemoryLimit = size_t(1) << 30;

// How a run ended.
enum class Outcome {
    Finished,
    Error,   // a compile or runtime error: see Engine::error()
    Stopped, // stop(), the step hook, the step limit or a host's StopRun
};

// The questions a script asks the user (MsgBox, InputBox); the host answers.
class Prompter {
public:
    virtual ~Prompter() = default;
    // Returns the button pressed (vbOK = 1, ...).
    virtual int msgBox(const std::string& text, int buttons, const std::string& title) = 0;
    // Returns false when cancelled.
    virtual bool inputBox(const std::string& prompt, const std::string& title, std::string& value) = 0;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // A global the script sees under this name (case-insensitive). Add before run().
    void addObject(const std::string& name, std::shared_ptr<Object> object);
    void setPrompter(Prompter* prompter);
    // What CreateObject(progId) makes; without one, or when it returns nothing,
    // CreateObject raises 429 naming the ProgID.
    void setObjectFactory(std::function<std::shared_ptr<Object>(const std::string& progId)> factory);

    // Compiles the whole text; false on a compilation error (see error()).
    bool compile(std::string_view source);
    // Runs the global code of the compiled script.
    Outcome run();
    // Compiles and runs.
    Outcome execute(std::string_view source);

    const ScriptError& error() const;
    // The code of a host's StopRun (WScript.Quit) that ended the last run.
    int exitCode() const;

    // Thread-safe: the running script stops before its next statement. (From
    // another thread, a request that lands while that thread counts a
    // statement is seen at its next checkpoint, at most 4096 statements on.)
    void stop();
    // Called every `interval` statements; returning false stops the script.
    void setStepHook(std::function<bool()> hook, uint32_t interval = 10000);
    // Stops the script after this many statements (0 = no limit).
    void setStepLimit(uint64_t steps);
    // Deepest nesting of procedure calls before "Out of stack space".
    void setMaxCallDepth(int depth);
    // Bytes the heap may grow by while the script runs (0 = no limit); past
    // them the script gets "Out of memory" (7). Default kDefaultMemoryLimit.
    void setMemoryLimit(size_t bytes);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace vbscript
