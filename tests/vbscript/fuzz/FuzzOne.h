#pragma once

// One fuzz input: a VBScript program run under both engines with a statement
// budget; where they differ, the report goes to stderr and the process aborts.

#include <cstddef>
#include <cstdint>

namespace vbscript_fuzz {

void compileAndRun(const uint8_t* data, size_t size);

} // namespace vbscript_fuzz
