// The memory limit of a script run, shared by the script engines' hosts.
#pragma once

#include <cstdint>
#include <string>

namespace quillo {

// Megabytes a run of a script may hold when QUILLO_SCRIPT_MEMORY_MB does not say.
constexpr int64_t kDefaultScriptMemoryMB = 1024;

// QUILLO_SCRIPT_MEMORY_MB megabytes (a whole number from 1 up), else the
// default, in bytes. A value that is not such a number is not used: problem
// then tells why (empty otherwise).
int64_t ScriptMemoryLimit(std::string* problem = nullptr);

} // namespace quillo
