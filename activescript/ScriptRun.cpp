#include "activescript/ScriptRun.h"

#include "activescript/CommonObjectsModule.h"
#include "activescript/JScriptModule.h"
#include "platform/ScriptLimits.h"
#include "activescript/ScriptObjects.h"
#include "vbscript/Engine.h"

#include <cstdio>
#include <filesystem>
#include <utility>

namespace activescript {

std::string extensionOf(const std::string& fileName)
{
    const std::string name = std::filesystem::path(fileName).filename().string();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::optional<Language> languageOf(const std::string& fileName)
{
    const std::string suffix = extensionOf(fileName);
    if (vbscript::sameName(suffix, "vbs"))
        return Language::VBScript;
    if (vbscript::sameName(suffix, "js") || vbscript::sameName(suffix, "jse"))
        return Language::JScript;
    return std::nullopt;
}

namespace {

struct RunOnThread {
    const std::atomic<bool>* stop = nullptr;
    Language language = Language::VBScript;
};
thread_local RunOnThread currentRun;

// The run's stop request for what it calls on this thread, for the run's length.
class CurrentRun {
public:
    CurrentRun(const std::atomic<bool>& stop, Language language)
        : before_(std::exchange(currentRun, RunOnThread {&stop, language}))
    {
    }
    ~CurrentRun() { currentRun = before_; }
    CurrentRun(const CurrentRun&) = delete;
    CurrentRun& operator=(const CurrentRun&) = delete;

private:
    RunOnThread before_;
};

} // namespace

const std::atomic<bool>* CurrentRunStopRequest()
{
    return currentRun.stop;
}

bool CurrentVBScriptRunStopped()
{
    return currentRun.stop && *currentRun.stop && currentRun.language == Language::VBScript;
}

ScriptRun::ScriptRun(Language language, NamedObjects objects) : language_(language), objects_(std::move(objects)) { }

ScriptRun::~ScriptRun() = default;

void ScriptRun::stop()
{
    stopRequested_ = true;
    cancelCommonObjects(); // a request or a wait of the common objects ends too
    engine_.use([this](void* engine) {
        if (language_ == Language::VBScript)
            static_cast<vbscript::Engine*>(engine)->stop();
        else
            interruptJScript(engine);
    });
}

RunResult ScriptRun::run(const std::string& source)
{
    stopRequested_ = false;
    const CurrentRun current(stopRequested_, language_);
    if (language_ == Language::JScript) {
        std::string problem;
        const int64_t memoryLimit = quillo::ScriptMemoryLimit(&problem);
        if (!problem.empty())
            std::fprintf(stderr, "%s\n", problem.c_str());
        return runJScript({objects_, createObject, stopRequested_, engine_, memoryLimit}, source);
    }

    RunResult result;
    std::string problem;
    const int64_t memoryLimit = quillo::ScriptMemoryLimit(&problem);
    if (!problem.empty())
        std::fprintf(stderr, "%s\n", problem.c_str());
    vbscript::Engine engine;
    engine.setMemoryLimit(size_t(memoryLimit));
    for (const auto& [name, object] : objects_)
        engine.addObject(name, object);
    engine.setPrompter(&hostPrompter()); // MsgBox and InputBox
    engine.setObjectFactory(createObject);
    // A stop that came before the engine existed still counts.
    engine.setStepHook([this] { return !stopRequested_.load(); }, 1000);
    engine_.set(&engine);
    const vbscript::Outcome outcome = engine.execute(source);
    engine_.set(nullptr);
    result.exitCode = engine.exitCode();
    if (outcome == vbscript::Outcome::Error && stopRequested_) {
        // What a stop canceled (a request under way) raised: the run was stopped.
        result.outcome = RunResult::Stopped;
    } else if (outcome == vbscript::Outcome::Error) {
        const vbscript::ScriptError& e = engine.error();
        result.outcome = RunResult::Error;
        result.line = e.line;
        result.column = e.column;
        result.number = e.number;
        result.description = e.message();
    } else if (outcome == vbscript::Outcome::Stopped) {
        result.outcome = stopRequested_ ? RunResult::Stopped : RunResult::Finished;
    }
    return result;
}

} // namespace activescript
