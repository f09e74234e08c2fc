// One run of a VBScript or JScript text with the named objects the host
// offers: the door the script host program and the editor window share.
#pragma once

#include "vbscript/Engine.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace activescript {

enum class Language {
    VBScript,
    JScript,
};

// The file name's extension without its dot; empty when it has none.
std::string extensionOf(const std::string& fileName);
// By extension: ".vbs" VBScript, ".js"/".jse" JScript; nothing otherwise.
std::optional<Language> languageOf(const std::string& fileName);

struct RunResult {
    enum Outcome {
        Finished,
        Error,
        Stopped,
    };
    Outcome outcome = Finished;
    int exitCode = 0; // WScript.Quit's code
    int line = 0;     // of the error, 1-based
    int column = 0;
    int number = 0;          // the language's error number (VBScript)
    std::string description; // "Microsoft VBScript runtime error 13: Type mismatch"
};

using NamedObjects = std::vector<std::pair<std::string, std::shared_ptr<vbscript::Object>>>;

// The engine of the run under way, for a stop from another thread: it stays
// while the stop uses it.
class EngineSlot {
public:
    void set(void* engine)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        engine_ = engine;
    }
    template <class Use> void use(Use use)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (engine_)
            use(engine_);
    }

private:
    std::mutex mutex_;
    void* engine_ = nullptr;
};

// The stop request of the run under way on this thread; null outside a run.
const std::atomic<bool>* CurrentRunStopRequest();
// True when the run under way on this thread is a VBScript run that was asked
// to stop: a host method that waited and was ended by the stop ends the run
// (StopRun) rather than let the statements after it run until the engine
// looks at the request.
bool CurrentVBScriptRunStopped();

class ScriptRun {
public:
    ScriptRun(Language language, NamedObjects objects);
    ~ScriptRun();
    RunResult run(const std::string& source);
    // Thread-safe: the script stops soon after.
    void stop();

private:
    Language language_;
    NamedObjects objects_;
    std::atomic<bool> stopRequested_ {false};
    EngineSlot engine_; // the engine of the current run, for stop()
};

} // namespace activescript
