#pragma once

// One fuzz input: compile it as a VBScript program and run it with a statement budget.

#include <cstddef>
#include <cstdint>

namespace vbscript_fuzz {

void compileAndRun(const uint8_t* data, size_t size);

} // namespace vbscript_fuzz
