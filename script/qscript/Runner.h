#pragma once

// qscript: compile and run one script file from the command line.

#include <iosfwd>
#include <string>
#include <vector>

namespace qscript {

struct Options {
    std::string file;
    bool compileOnly = false;  // check the script and report compile time only
    bool disassemble = false;  // print the compiled instructions instead of running
};

// Parses argv; on a usage error returns false and fills error.
bool parseArgs(const std::vector<std::string>& args, Options& opts, std::string& error);

// Exit status: 0 success, 1 compile error, 2 runtime error, 3 usage or file error.
int run(const Options& opts, std::ostream& out, std::ostream& err);

} // namespace qscript
