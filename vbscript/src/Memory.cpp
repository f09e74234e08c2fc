// The memory of a run: the heap's growth since the run began, looked at every
// few MiB the engine allocates and at checkpoints, against the run's limit.

#include "vbscript/src/Interp.h"
#include "vbscript/src/Values.h"

#if defined(__SANITIZE_ADDRESS__)
#define VBS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VBS_ASAN 1
#endif
#endif

#ifdef VBS_ASAN
// From the sanitizer runtime (GCC installs no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace vbscript {

namespace {

// Bytes noted between two looks at the heap.
constexpr size_t kLookEvery = size_t(4) << 20;

thread_local MemoryWatch* current = nullptr;

size_t heapInUse()
{
#ifdef VBS_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

} // namespace

MemoryWatch::MemoryWatch(size_t limit, const std::atomic<bool>& stop)
    : limit_(limit), baseline_(heapInUse()), stop_(stop), outer_(current)
{
    current = this;
}

MemoryWatch::~MemoryWatch()
{
    current = outer_;
}

void MemoryWatch::look(size_t coming)
{
    pending_ = 0;
    if (stop_.load(std::memory_order_relaxed))
        throw StopRun {0};
    if (!limit_)
        return;
    const size_t used = heapInUse();
    if (used > baseline_ && used - baseline_ + coming > limit_)
        raise(7);
}

void noteAllocation(size_t bytes)
{
    MemoryWatch* w = current;
    if (!w)
        return;
    if (bytes >= kLookEvery) {
        w->look(bytes);
        return;
    }
    w->pending_ += bytes;
    if (w->pending_ >= kLookEvery)
        w->look(0);
}

void lookAtMemory()
{
    if (MemoryWatch* w = current)
        w->look(0);
}

} // namespace vbscript
