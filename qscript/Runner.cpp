// qscript's plain runs (Runner.h): arguments, reading the script, output
// natives, messages and exit status.

#include "qscript/Runner.h"

#include "pascal/Engine.h"
#include "pascal/SourceLines.h"
#include "runhost/RunReport.h"
#include "platform/ScriptLimits.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <iostream>

namespace qscript {

// --timeout always takes the next argument. A missing value gives 0, and strtol's end pointer
// rejects trailing text: "10s" fails, "10" gives 10 s. When the value is empty, the check on
// seconds fails first, so the null end is never read. A lone "-" counts as the file name.
bool parseArgs(const std::vector<std::string>& args, Options& opts, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--timeout") {
            const std::string value = i + 1 < args.size() ? args[++i] : std::string();
            char* end = nullptr;
            const long seconds = value.empty() ? 0 : std::strtol(value.c_str(), &end, 10);
            if (seconds <= 0 || seconds > 1000000 || *end != '\0') {
                error = "--timeout needs a number of seconds greater than 0";
                return false;
            }
            opts.timeoutSeconds = int(seconds);
        } else if (a == "--compile-only") {
            opts.compileOnly = true;
        } else if (a == "--debug") {
            opts.debug = true;
        } else if (a == "--disassemble") {
            opts.disassemble = true;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            error = "unknown option " + a;
            return false;
        } else if (opts.file.empty()) {
            opts.file = a;
        } else {
            error = "only one script file may be given";
            return false;
        }
    }
    if (opts.file.empty()) {
        error = "no script file given";
        return false;
    }
    return true;
}

bool readScriptLines(const std::string& path, std::vector<std::string>& lines)
{
    // Binary mode passes the bytes to SplitSourceLines unchanged. Only a failed open or a bad
    // stream returns false; an empty file still succeeds.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return false;
    lines = pascal::SplitSourceLines(text.str());
    return true;
}

// Any kind other than Error and Warning prints as "Hint".
static const char* kindName(pascal::CompilerMessage::Kind k)
{
    switch (k) {
    case pascal::CompilerMessage::Kind::Error:
        return "Error";
    case pascal::CompilerMessage::Kind::Warning:
        return "Warning";
    default:
        return "Hint";
    }
}

// Both natives write their first argument and a newline to the same stream. run and debug call
// this from OnCompile.
void registerOutput(pascal::Engine& e, std::ostream& out)
{
    e.AddFunction([&out](pascal::NativeCall& c) { out << c.str(0) << '\n'; }, "procedure Writeln(s: string);");
    e.AddFunction([&out](pascal::NativeCall& c) { out << c.str(0) << '\n'; }, "procedure ShowMessage(Msg : string);");
}

void reportMessages(const pascal::Engine& e, std::ostream& err)
{
    for (const auto& m : e.CompilerMessages())
        err << quillo::run::ErrorLine(m.file, m.row, m.col, kindName(m.kind), m.text) << "\n";
}

void reportRuntimeError(const pascal::Engine& e, const std::string& file, std::ostream& err)
{
    const auto& x = e.ExecError();
    // When the error carries no file name, the script's path is used.
    err << quillo::run::ErrorLine(x.file.empty() ? file : x.file, x.row, x.col, "Runtime error", x.text) << "\n";
}

int run(const Options& opts, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> lines;
    if (!readScriptLines(opts.file, lines)) {
        err << "qscript: cannot read " << opts.file << "\n";
        return quillo::run::CompileError;
    }
    pascal::Engine engine;
    engine.Options().mainFileName = opts.file;
    std::string problem;
    // A problem with the memory limit is reported, but the run goes on with the returned limit.
    engine.Options().memoryLimit = quillo::ScriptMemoryLimit(&problem);
    if (!problem.empty())
        err << "qscript: " << problem << "\n";
    engine.SetScript(std::move(lines));
    engine.OnCompile = [&out](pascal::Engine& e) { registerOutput(e, out); };
    bool ok = engine.Compile();
    // Messages are printed whether or not compiling succeeded, so warnings still appear on a good
    // compile.
    reportMessages(engine, err);
    if (!ok)
        return quillo::run::CompileError;
    // When both flags are given, disassembly wins over compile-only.
    if (opts.disassemble) {
        out << engine.Disassemble();
        return 0;
    }
    if (opts.compileOnly) {
        out << "compiled " << engine.Script().size() << " lines\n";
        return 0;
    }
    // The run's clock, on a thread of its own so that it also ends an endless loop.
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> timedOut {false};
    // The clock waits until the time-out or until done is set. The predicate covers spurious
    // wake-ups and the case where the script ended before the wait began. Only a wait that runs
    // out stops the engine.
    std::thread clock([&] {
        std::unique_lock lock(mutex);
        if (!wake.wait_for(lock, std::chrono::seconds(opts.timeoutSeconds), [&] { return done; })) {
            timedOut = true;
            engine.Stop();
        }
    });
    // done is set under the mutex before notifying, and the thread is joined before timedOut is
    // read, so the flag is settled when it is checked.
    bool ran = engine.Execute();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    wake.notify_all();
    clock.join();
    out.flush();
    // Checked before ran, so a run cut off by the clock is reported as a time-out, not as a
    // runtime error.
    if (timedOut) {
        err << "qscript: time-out, the script did not end within " << opts.timeoutSeconds << " s\n";
        return quillo::run::TimedOut;
    }
    if (!ran) {
        reportRuntimeError(engine, opts.file, err);
        return quillo::run::RuntimeError;
    }
    return 0;
}

} // namespace qscript
