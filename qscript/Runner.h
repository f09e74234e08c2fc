#pragma once

// qscript: compile and run one script file from the command line.

#include <iosfwd>
#include <string>
#include <vector>

namespace pascal {
class Engine;
}

namespace qscript {

struct Options {
    std::string file;
    bool compileOnly = false; // check the script and report compile time only
    bool disassemble = false; // print the compiled instructions instead of running
    bool debug = false;       // run under the line debugger (commands on standard input)
    int timeoutSeconds = 60;  // a run that has not ended by then is stopped (not under the debugger)
};

// Parses argv; on a usage error returns false and fills error.
bool parseArgs(const std::vector<std::string>& args, Options& opts, std::string& error);

// Shared by the runner and the debugger.
bool readScriptLines(const std::string& path, std::vector<std::string>& lines);
void registerOutput(pascal::Engine& e, std::ostream& out);
void reportMessages(const pascal::Engine& e, std::ostream& err);
void reportRuntimeError(const pascal::Engine& e, const std::string& file, std::ostream& err);

// Exit status by the run-status table (RunReport.h).
int run(const Options& opts, std::ostream& out, std::ostream& err);

} // namespace qscript
