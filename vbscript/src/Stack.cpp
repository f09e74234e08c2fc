// The stack bound of the running thread, read once per thread.

#include "vbscript/src/Stack.h"

#include <algorithm>
#include <cstdint>
#include <pthread.h>

namespace vbscript {

namespace {

// Room left for the code between two checks (deeply nested statements,
// expressions, hosts): a quarter of the stack, at most 1 MiB.
constexpr uintptr_t kMaxReserve = 1024 * 1024;

uintptr_t lowestUsable()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void* base = nullptr;
    size_t size = 0;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    if (!base || size == 0)
        return 0;
    return reinterpret_cast<uintptr_t>(base) + std::min<uintptr_t>(kMaxReserve, size / 4);
}

} // namespace

constinit thread_local uintptr_t stackLowest = 0;
constinit thread_local uintptr_t stackLent = 0;

uintptr_t findStackLowest()
{
    stackLowest = std::max<uintptr_t>(lowestUsable(), 1);
    return stackLowest;
}

} // namespace vbscript
