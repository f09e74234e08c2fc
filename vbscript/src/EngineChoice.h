#pragma once

// Which engine an Engine made from now on runs scripts with: the compiled one
// (Bytecode.h, VM.cpp) or the tree walker. The tests and the differential
// runner choose; scripts of users run with the default.

namespace vbscript {

void setCompiledEngine(bool compiled);
bool compiledEngine();

} // namespace vbscript
