// qscript: compiles and runs a script file from the command line; "--browser"
// hands the run to qscript-browser beside it.
#include "DebugCli.h"
#include "Runner.h"
#include "RunReport.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <unistd.h>

// "qscript --browser ..." and "qscript --record ..." are the program qscript-browser
// beside this one.
static int runBrowserMode(char** argv)
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
    program = program.substr(0, program.rfind('/') + 1) + "qscript-browser";
    argv[0] = program.data();
    execv(program.c_str(), argv);
    std::cerr << "qscript: cannot start " << program << ": " << std::strerror(errno) << "\n";
    return quillo::run::CannotRun;
}

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--browser") == 0 || std::strcmp(argv[1], "--record") == 0))
        return runBrowserMode(argv);
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << "usage: qscript [--compile-only | --disassemble | --debug] [--timeout S] FILE"
                     "\n       qscript --browser [--external] [--browser-url URL] [--timeout S] [--report FILE] FILE [switches]"
                     "\n       qscript --record [--external] [--browser-url URL] [--out FILE] START\n";
        return 0;
    }
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    qscript::Options opts;
    std::string error;
    if (!qscript::parseArgs(args, opts, error)) {
        std::cerr << "qscript: " << error
                  << "\nusage: qscript [--compile-only | --disassemble | --debug] [--timeout S] FILE"
                     "\n       qscript --browser [--external] [--timeout S] FILE [switches]\n";
        return quillo::run::UsageError;
    }
    if (opts.debug)
        return qscript::debug(opts, std::cin, std::cout, std::cerr);
    return qscript::run(opts, std::cout, std::cerr);
}
