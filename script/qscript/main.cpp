/*
 * Entry point for qscript. It passes the arguments after the program name to the parser, exits
 * with status 3 after printing the error and a usage line when parsing fails, and otherwise
 * returns the status of the run it starts.
 */
#include "DebugCli.h"
#include "Runner.h"

#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    qscript::Options opts;
    std::string error;
    if (!qscript::parseArgs(args, opts, error)) {
        std::cerr << "qscript: " << error << "\nusage: qscript [--compile-only | --disassemble | --debug] FILE\n";
        return 3;
    }
    if (opts.debug) return qscript::debug(opts, std::cin, std::cout, std::cerr);
    return qscript::run(opts, std::cout, std::cerr);
}
