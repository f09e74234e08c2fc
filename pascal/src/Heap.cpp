// The reference-counted heap behind slots (Value.h): strings, blocks
// (records, arrays, sets) and their copy-on-write, and freeing.

#include "pascal/src/Value.h"

#include "pascal/Object.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

namespace pascal {

// Holds the account for the current thread; heapRoom reads it, and when it is null there is no
// limit to report.
thread_local HeapAccount* currentHeapAccount = nullptr;

// The limit is in bytes and is shown in whole megabytes by shifting right 20 bits, which rounds
// down. For example, 104857600 shows as 100 and 1.5 MB shows as 1.
HeapLimitError::HeapLimitError(int64_t limit)
{
    std::snprintf(text_, sizeof text_, "Out of memory: the script reached its memory limit of %" PRId64 " MB",
                  limit >> 20);
}

// Returns the bytes the script may still allocate. It is unbounded (INT64_MAX) when there is no
// account or the limit is zero or negative. It never goes below 0, so with a limit of 100 and 120
// used it gives 0.
int64_t heapRoom()
{
    const HeapAccount* a = currentHeapAccount;
    if (!a || a->limit <= 0)
        return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(0, a->limit - a->used);
}

// Only a HeapLimitError carries its own text with the limit in it; any other bad_alloc gets the
// generic message.
std::string outOfMemoryText(const std::bad_alloc& e)
{
    return dynamic_cast<const HeapLimitError*>(&e) ? e.what() : "Out of memory";
}

// The rep header, then cap content bytes, then one byte for the terminating zero. For example, cap
// 10 takes sizeof(StrRep) + 11.
static int64_t strSize(int64_t cap)
{
    return int64_t(sizeof(StrRep)) + cap + 1;
}
static int64_t blockSize(int64_t count)
{
    return int64_t(sizeof(Block)) + count * int64_t(sizeof(Value));
}
// A box and what an instance of a host class takes, roughly.
static constexpr int64_t kBoxBytes = int64_t(sizeof(ObjBox)) + 64;

const BlockType kSetType = [] {
    BlockType t;
    t.cow = true;
    t.isArray = true;
    t.count = 4;
    return t;
}();

// Counts bytes for an allocation, and gives them back when it fails.
static void* chargedAlloc(int64_t bytes)
{
    // The bytes are charged before malloc. If malloc fails they are credited back, so the
    // account's used count matches the memory actually held.
    chargeHeap(bytes);
    void* p = std::malloc(size_t(bytes));
    if (!p) {
        creditHeap(bytes);
        throw std::bad_alloc();
    }
    return p;
}

// cap is raised to at least len. Values past half of INT64_MAX are refused so strSize cannot
// overflow. Only the terminator is written; the caller fills the len content bytes.
StrRep* newStr(int64_t len, int64_t cap)
{
    if (cap < len)
        cap = len;
    if (cap < 0 || cap > std::numeric_limits<int64_t>::max() / 2)
        throw std::bad_alloc();
    auto* s = static_cast<StrRep*>(chargedAlloc(strSize(cap)));
    s->rc = 1;
    s->tag = HeapTag::String;
    s->pins = 0;
    s->len = len;
    s->cap = cap;
    s->data()[len] = 0;
    return s;
}

// An empty string is a null pointer, not an allocated rep.
StrRep* makeStr(std::string_view v)
{
    if (v.empty())
        return nullptr;
    StrRep* s = newStr(int64_t(v.size()));
    std::memcpy(s->data(), v.data(), v.size());
    return s;
}

// Returns a rep owned only by this slot with room for cap bytes. An unshared rep that is already
// big enough is reused as is. Otherwise the contents are copied into a new rep of max(cap, len),
// one reference to the old rep is dropped, and the slot takes the new one.
StrRep* uniqueStr(Value* slot, int64_t cap)
{
    auto* s = static_cast<StrRep*>(slot->p);
    if (s && s->rc == 1 && s->cap >= cap)
        return s;
    int64_t len = s ? s->len : 0;
    StrRep* n = newStr(len, std::max(cap, len));
    if (len)
        std::memcpy(n->data(), s->data(), size_t(len));
    n->data()[len] = 0;
    decRef(s);
    slot->p = n;
    return n;
}

// Appends in place when the slot's rep is unshared and has room.
void appendStr(Value* slot, std::string_view tail)
{
    if (tail.empty())
        return;
    int64_t len = strLen(slot->p);
    int64_t need = len + int64_t(tail.size());
    auto* s = static_cast<StrRep*>(slot->p);
    if (!s || s->rc != 1 || s->cap < need) {
        int64_t cap = need;
        // For example, a 10-byte string growing by 3 gets cap max(13, 20) = 20, so the next
        // appends of up to 7 bytes copy nothing. A slot that held nothing gets exactly need.
        if (s && len > 0)
            cap = std::max(need, len * 2); // grow geometrically when building
        s = uniqueStr(slot, cap);
    }
    std::memcpy(s->data() + len, tail.data(), tail.size());
    s->len = need;
    s->data()[need] = 0;
}

void concatStr(Value* dst, RcObj* a, RcObj* b)
{
    // When the destination already holds a, the result is built on it by appending rather than
    // through a fresh string.
    if (dst->p == a && a) {
        if (a == b) {
            // s := s + s: the second half is copied from the first, in place
            const int64_t len = strLen(a);
            StrRep* s = uniqueStr(dst, len * 2);
            std::memcpy(s->data() + len, s->data(), size_t(len));
            s->len = len * 2;
            s->data()[len * 2] = 0;
        } else {
            appendStr(dst, strView(b));
        }
        return;
    }
    // Otherwise a new rep of la + lb is made, or null when both are empty. The old destination is
    // released only after both copies, because a or b may be that same rep.
    int64_t la = strLen(a), lb = strLen(b);
    StrRep* n = nullptr;
    if (la + lb > 0) {
        n = newStr(la + lb);
        if (la)
            std::memcpy(n->data(), static_cast<StrRep*>(a)->data(), size_t(la));
        if (lb)
            std::memcpy(n->data() + la, static_cast<StrRep*>(b)->data(), size_t(lb));
    }
    RcObj* old = dst->p;
    dst->p = n;
    decRef(old);
}

// Charges a fixed estimate (kBoxBytes) rather than the instance's real size; force is passed on to
// chargeHeap. The box is created with new and freed with delete in freeHeap.
ObjBox* newObjBox(Object* inst, const ClassInfo* cls, bool owned, bool force)
{
    chargeHeap(kBoxBytes, force);
    auto* box = new ObjBox;
    box->pins = 0;
    box->rc = 1;
    box->tag = HeapTag::Object;
    box->inst = inst;
    box->cls = cls;
    box->owned = owned;
    return box;
}

// Normalizes the string_view comparison to exactly -1, 0 or 1.
int compareStr(RcObj* a, RcObj* b)
{
    std::string_view x = strView(a), y = strView(b);
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Block* newBlock(const BlockType* bt, int64_t count)
{
    // Counts above 2^40 are refused so blockSize cannot overflow.
    if (count < 0 || count > (int64_t(1) << 40))
        throw std::bad_alloc();
    auto* b = static_cast<Block*>(chargedAlloc(blockSize(count)));
    b->rc = 1;
    b->tag = HeapTag::Block;
    b->pins = 0;
    b->lo = bt->isArray ? bt->lo : 0;
    b->count = count;
    b->bt = bt;
    Value* v = b->v();
    // All slots are zeroed before any nested block is built. If a nested newBlock throws, freeHeap
    // then meets only the sub-blocks already made and zeroed slots.
    std::memset(v, 0, size_t(count) * sizeof(Value));
    try {
        for (int64_t i = 0; i < count; ++i)
            if (const BlockType* init = bt->init(i))
                v[i].p = newBlock(init);
    } catch (...) {
        freeHeap(b);
        throw;
    }
    return b;
}

// The slots are copied bytewise, and the copy starts with rc 1 and pins 0. Each managed slot's
// object gains a reference because both blocks now point to it. The source's own count is left
// unchanged.
Block* cloneBlock(Block* b)
{
    auto* c = static_cast<Block*>(chargedAlloc(blockSize(b->count)));
    std::memcpy(c, b, sizeof(Block) + size_t(b->count) * sizeof(Value));
    c->rc = 1;
    c->pins = 0;
    Value* v = c->v();
    for (int64_t i = 0; i < c->count; ++i)
        if (b->bt->managed(i))
            incRef(v[i].p);
    return c;
}

// A length of zero or less empties the slot. The same length on an unshared block is kept as is.
// Any other case builds a new block with lo 0 and the given bt.
void setBlockLength(Value* slot, const BlockType* bt, int64_t len)
{
    auto* old = static_cast<Block*>(slot->p);
    if (len <= 0) {
        releaseSlot(*slot);
        return;
    }
    if (old && old->count == len && old->rc == 1)
        return;
    if (len > (int64_t(1) << 40))
        throw std::bad_alloc();
    auto* b = static_cast<Block*>(chargedAlloc(blockSize(len)));
    b->rc = 1;
    b->tag = HeapTag::Block;
    b->pins = 0;
    b->lo = 0;
    b->count = len;
    b->bt = bt;
    Value* v = b->v();
    // The new block keeps min(old count, len) elements and adds a reference to each kept element.
    // For example, shrinking a shared 5-element array to 3 copies 3 elements and leaves the other
    // holders' block intact.
    int64_t keep = old ? std::min(old->count, len) : 0;
    if (keep)
        std::memcpy(v, old->v(), size_t(keep) * sizeof(Value));
    std::memset(v + keep, 0, size_t(len - keep) * sizeof(Value));
    if (bt->elemManaged)
        for (int64_t i = 0; i < keep; ++i)
            incRef(v[i].p);
    try {
        if (bt->elemInit)
            for (int64_t i = keep; i < len; ++i)
                v[i].p = newBlock(bt->elemInit);
    } catch (...) {
        freeHeap(b);
        throw;
    }
    // The new block is stored before the old one is released, so the slot never points at freed
    // memory.
    slot->p = b;
    decRef(old);
}

// Arrays decide by one elemManaged flag for every element, while records use slotManaged per slot.
// The credited sizes are the same formulas that were charged, so the account returns to its prior
// total.
void freeHeap(RcObj* p)
{
    switch (p->tag) {
    case HeapTag::String:
        creditHeap(strSize(static_cast<StrRep*>(p)->cap));
        std::free(p);
        return;
    case HeapTag::Block: {
        auto* b = static_cast<Block*>(p);
        const BlockType* bt = b->bt;
        Value* v = b->v();
        if (bt->isArray) {
            if (bt->elemManaged)
                for (int64_t i = 0; i < b->count; ++i)
                    decRef(v[i].p);
        } else {
            for (int64_t i = 0; i < b->count; ++i)
                if (bt->slotManaged[size_t(i)])
                    decRef(v[i].p);
        }
        creditHeap(blockSize(b->count));
        std::free(p);
        return;
    }
    case HeapTag::Object: {
        auto* o = static_cast<ObjBox*>(p);
        // The host instance is deleted only when the box owns it.
        if (o->owned)
            delete o->inst;
        delete o;
        creditHeap(kBoxBytes);
        return;
    }
    }
}

} // namespace pascal
