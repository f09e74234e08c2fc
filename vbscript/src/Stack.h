#pragma once

// How close the running thread is to the end of its stack: deep recursion in a
// script (or deeply nested code) stops with "Out of stack space" before the
// process would crash, whatever the thread's stack size.

#include <cstddef>
#include <cstdint>

namespace vbscript {

// The lowest address the running thread's code may reach: 0 until its first check.
extern constinit thread_local uintptr_t stackLowest;
uintptr_t findStackLowest();

// A call of a procedure that runs on in its caller's dispatch loop takes no
// room on the thread's stack; it counts kCallRoom of it all the same, about
// what a nested run takes, so that runaway recursion ends with "Out of stack
// space" at about the depth it would on the stack. stackLent: the room the
// thread's calls running so count.
constexpr uintptr_t kCallRoom = 3072;
extern constinit thread_local uintptr_t stackLent;

inline bool stackNearlyFull()
{
    uintptr_t lowest = stackLowest;
    if (lowest == 0) [[unlikely]]
        lowest = findStackLowest();
    // The frame's own address: a local's may live on a sanitizer's heap-held stack.
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - stackLent < lowest;
}

// How many more calls may run inline from the running frame before
// stackNearlyFull() holds: it holds when more than that many run (-1: it holds now).
[[gnu::always_inline]] inline ptrdiff_t callRoom()
{
    uintptr_t lowest = stackLowest;
    if (lowest == 0) [[unlikely]]
        lowest = findStackLowest();
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - stackLent;
    return here >= lowest ? ptrdiff_t((here - lowest) / kCallRoom) : -1;
}

} // namespace vbscript
