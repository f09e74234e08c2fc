#pragma once

// How close the running thread is to the end of its stack: deep recursion in a
// script (or deeply nested code) stops with "Out of stack space" before the
// process would crash, whatever the thread's stack size.

namespace vbscript {

bool stackNearlyFull();

} // namespace vbscript
