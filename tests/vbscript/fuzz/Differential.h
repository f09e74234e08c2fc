#pragma once

// Runs a program with the compiler's fast paths of statements (whole-number
// ops, in-place appends) and with their general code only, and tells how the
// runs differ: the outcome, what it echoed, the error (number, position,
// description) and the statements it ran.

#include <string>
#include <string_view>

namespace vbscript_fuzz {

// "" when both runs agree. outcome: the general code's outcome (Engine.h's Outcome as a number).
std::string differences(std::string_view source, int* outcome = nullptr);

// Runs a program once (fast: with the fast paths) with WScript.Echo writing to
// stdout, as wscript would, for measuring the two apart; the exit status is 1 after an error.
int runForTiming(const std::string& source, bool fast);

} // namespace vbscript_fuzz
