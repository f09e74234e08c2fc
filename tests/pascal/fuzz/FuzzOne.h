#pragma once

// One fuzz input: compile it as a script and run it with a step budget.

#include <cstddef>
#include <cstdint>

namespace pascal_fuzz {

void compileAndRun(const uint8_t* data, size_t size);

} // namespace pascal_fuzz
