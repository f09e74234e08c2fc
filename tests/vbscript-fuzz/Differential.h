#pragma once

// Runs a program under the tree walker and the compiled engine and tells how
// they differ: the outcome, what it echoed, the error (number, position,
// description) and the statements it ran.

#include <string>
#include <string_view>

namespace vbscript_fuzz {

// "" when both engines agree. outcome: the tree walker's outcome (Engine.h's Outcome as a number).
std::string differences(std::string_view source, int* outcome = nullptr);

// Runs a program under one engine with WScript.Echo writing to stdout, as
// wscript would, for measuring the engines apart; the exit status is 1 after an error.
int runForTiming(const std::string& source, bool compiled);

} // namespace vbscript_fuzz
