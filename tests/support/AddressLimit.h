// A safety net for tests that run a program towards its memory limit: the
// shell's "ulimit -v" ends the program if the limit under test fails.
// AddressSanitizer reserves terabytes of address space at start, so a
// sanitized build runs without the net.
#pragma once

#include <string>

namespace quillo::test {

// "ulimit -v KB && " to put before "exec PROGRAM", or nothing when sanitized.
inline std::string addressLimit(long kb)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)kb;
    return {};
#else
    return "ulimit -v " + std::to_string(kb) + " && ";
#endif
}

} // namespace quillo::test
