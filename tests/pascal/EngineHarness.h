#pragma once

// The language tests' fixture: the engine alone, with Writeln collecting output
// lines (scripts in the run host use tests/support/ScriptHarness).

#include "pascal/Engine.h"

#include <string>
#include <vector>

namespace testing_pascal {

std::vector<std::string> splitLines(const std::string& text);

struct Harness {
    pascal::Engine engine;
    std::string out;
    // Extra registrations run in the compile event after Writeln.
    std::function<void(pascal::Engine&)> registerMore;

    Harness();
    bool compile(const std::string& source);
    // Compiles and runs; returns false on a compile or runtime error.
    bool run(const std::string& source);
    std::string firstMessage() const;
};

} // namespace testing_pascal
