#pragma once

// Whether an Engine made from now on compiles the fast paths of statements
// (the W ops of whole numbers and in-place appends, Bytecode.h) before their
// general code. The tests and the differential runner compare runs with and
// without them; scripts of users run with them.

namespace vbscript {

void setFastPaths(bool on);
bool fastPaths();

} // namespace vbscript
