#include "activescript/ScriptFile.h"

#include "activescript/ScriptObjects.h"
#include "activescript/ScriptRun.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace activescript {

int runScriptFile(const std::string& file, const std::vector<std::string>& arguments, bool interactive,
                  int timeoutSeconds)
{
    const std::optional<Language> language = languageOf(file);
    if (!language) {
        std::fprintf(stderr, "wscript: there is no script engine for the file extension \"%s\".\n",
                     extensionOf(file).c_str());
        return 2;
    }
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (!in || folder) {
        std::fprintf(stderr, "wscript: cannot open the script file \"%s\": %s\n", file.c_str(),
                     folder ? "Is a directory" : std::strerror(errno));
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    ScriptContext context;
    context.scriptFullName = std::filesystem::absolute(file, ec).lexically_normal().string();
    context.arguments = arguments;
    if (!interactive)
        context.echo = [](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        };

    ScriptRun run(*language, {{"WScript", createWScriptObject(context)}, {"App", createAppObject()}});
    // The time-out's clock, on a thread of its own so that it also ends an endless loop.
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> timedOut {false};
    std::thread clock;
    if (timeoutSeconds > 0)
        clock = std::thread([&] {
            std::unique_lock lock(mutex);
            if (!wake.wait_for(lock, std::chrono::seconds(timeoutSeconds), [&] { return done; })) {
                timedOut = true;
                run.stop();
            }
        });
    const RunResult result = run.run(source);
    if (clock.joinable()) {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        wake.notify_all();
        clock.join();
    }
    if (timedOut && result.outcome == RunResult::Stopped) {
        const std::string text = "wscript: " + file + ": the script did not end within " +
                                 std::to_string(timeoutSeconds) + " s and was stopped";
        std::fprintf(stderr, "%s\n", text.c_str());
        if (interactive)
            hostPrompter().msgBox(text, 16, "Windows Script Host");
        return 1;
    }
    if (result.outcome == RunResult::Error) {
        // Without a line the script did not start (its engine could not be loaded).
        const std::string placed = result.line == 0 ? file + ": " + result.description
                                                    : file + "(" + std::to_string(result.line) + ", " +
                                                          std::to_string(result.column) + ") " + result.description;
        std::fprintf(stderr, "%s\n", placed.c_str());
        // 16: the error icon.
        if (interactive)
            hostPrompter().msgBox(placed, 16, "Windows Script Host");
        return 1;
    }
    return result.exitCode;
}

} // namespace activescript
