#include "platform/ScriptLimits.h"

#include <cerrno>
#include <cstdlib>

namespace quillo {

int64_t ScriptMemoryLimit(std::string* problem)
{
    if (problem)
        problem->clear();
    const char* text = std::getenv("QUILLO_SCRIPT_MEMORY_MB");
    if (!text || !*text)
        return kDefaultScriptMemoryMB << 20;
    char* end = nullptr;
    errno = 0;
    const long long mb = std::strtoll(text, &end, 10);
    // up to 2^23 MB (8 TB), so that the bytes stay far from overflow
    if (errno != 0 || *end != '\0' || mb < 1 || mb > (int64_t(1) << 23)) {
        if (problem)
            *problem = std::string("QUILLO_SCRIPT_MEMORY_MB=") + text +
                       " is not a number of megabytes from 1 to 8388608; the limit stays at " +
                       std::to_string(kDefaultScriptMemoryMB) + " MB";
        return kDefaultScriptMemoryMB << 20;
    }
    return int64_t(mb) << 20;
}

} // namespace quillo
