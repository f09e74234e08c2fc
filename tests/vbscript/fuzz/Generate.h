#pragma once

// Random VBScript programs for the differential runs: procedures with ByVal and
// ByRef parameters, a class with properties, arrays, strings, loops with their
// Exits, Select Case, With, On Error Resume Next, Execute and Eval, built so
// that most of them run to the end and echo what they computed.

#include <cstdint>
#include <string>

namespace vbscript_fuzz {

std::string generateProgram(uint32_t seed);

} // namespace vbscript_fuzz
