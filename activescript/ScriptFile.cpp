#include "ScriptFile.h"

#include "ScriptObjects.h"
#include "ScriptRun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace activescript {

int runScriptFile(const std::string& file, const std::vector<std::string>& arguments, bool interactive)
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
    const RunResult result = run.run(source);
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
