#pragma once

// How close the running thread is to the end of its stack: deep recursion in a
// script (or deeply nested code) stops with "Out of stack space" before the
// process would crash, whatever the thread's stack size.

#include <cstdint>

namespace vbscript {

// The lowest address the running thread's code may reach: 0 until its first check.
extern constinit thread_local uintptr_t stackLowest;
uintptr_t findStackLowest();

inline bool stackNearlyFull()
{
    uintptr_t lowest = stackLowest;
    if (lowest == 0) [[unlikely]]
        lowest = findStackLowest();
    // The frame's own address: a local's may live on a sanitizer's heap-held stack.
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < lowest;
}

} // namespace vbscript
