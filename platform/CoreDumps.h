// Keeps a process's memory to itself: no core file and no dump by another
// process of the same user, so the parameter values a run holds do not end up
// on disk. Programs that run scripts call it first thing in main.
#pragma once

namespace quillo {

// Sets the core file size limit to 0 (inherited by the processes started from
// here) and marks the process non-dumpable. False when either step failed.
bool DisableCoreDumps();

} // namespace quillo
