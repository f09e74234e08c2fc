#pragma once

// Runtime values. A slot is 8 bytes; its meaning is fixed by the static type the
// compiler gave it: raw (ordinals, reals, var-parameter pointers) or managed (a
// reference-counted heap object: string, block, object box, or null). The heap
// itself is in Heap.cpp.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace pascal {

class Object;
struct ClassInfo;

// What the heap of one engine holds against its limit. An engine makes its
// account the thread's current one while it compiles, runs or frees
// (HeapScope); allocations and frees outside any scope are not counted.
struct HeapAccount {
    int64_t used = 0;
    int64_t limit = 0; // bytes; 0: no limit
};
extern thread_local HeapAccount* currentHeapAccount;
class HeapScope {
public:
    explicit HeapScope(HeapAccount& a) : prev_(currentHeapAccount) { currentHeapAccount = &a; }
    ~HeapScope() { currentHeapAccount = prev_; }
    HeapScope(const HeapScope&) = delete;
    HeapScope& operator=(const HeapScope&) = delete;

private:
    HeapAccount* prev_;
};
// An allocation that would take the current account over its limit; what()
// names the limit.
class HeapLimitError : public std::bad_alloc {
public:
    explicit HeapLimitError(int64_t limit);
    const char* what() const noexcept override { return text_; }

private:
    char text_[96];
};
// Counts bytes against the current account; over its limit it throws
// HeapLimitError, unless force (memory the run needs to end, such as the
// exception that reports the limit).
inline void chargeHeap(int64_t bytes, bool force = false)
{
    HeapAccount* a = currentHeapAccount;
    if (!a)
        return;
    if (a->limit > 0 && a->used + bytes > a->limit && !force)
        throw HeapLimitError(a->limit);
    a->used += bytes;
}
inline void creditHeap(int64_t bytes)
{
    if (HeapAccount* a = currentHeapAccount)
        a->used = a->used > bytes ? a->used - bytes : 0;
}
// Bytes the current account can still take: routines that build a result of
// a size their arguments give check it before they build.
int64_t heapRoom();
// "Out of memory", with the limit when that is what was reached.
std::string outOfMemoryText(const std::bad_alloc& e);

struct RcObj;
union Value {
    int64_t i;
    double d;
    RcObj* p;
    Value* ref;
};
static_assert(sizeof(Value) == 8);

enum class HeapTag : uint8_t {
    String,
    Block,
    Object
};

struct RcObj {
    int32_t rc;
    HeapTag tag;
    uint8_t pad;
    // Var arguments pointing into a block keep it from being freed without
    // counting as a sharer (which would make the next write copy it).
    uint16_t pins;
};

// Copy-on-write 8-bit string; the empty string is the null pointer.
struct StrRep : RcObj {
    int64_t len;
    int64_t cap;
    char* data() { return reinterpret_cast<char*>(this + 1); }
};

// Describes the slots of a block for release, clone and default values.
struct BlockType {
    bool cow = true;      // records, static arrays, sets: copy on write
    bool isArray = false; // all slots share elemManaged/elemInit
    int32_t lo = 0;       // lowest index of a static array
    int64_t count = 0;    // slot count of records and static arrays
    bool elemManaged = false;
    const BlockType* elemInit = nullptr;
    std::vector<uint8_t> slotManaged;       // records
    std::vector<const BlockType*> slotInit; // records
    bool managed(int64_t i) const { return isArray ? elemManaged : slotManaged[size_t(i)] != 0; }
    const BlockType* init(int64_t i) const { return isArray ? elemInit : slotInit[size_t(i)]; }
};

// Records, static and dynamic arrays, sets: a counted run of slots.
struct Block : RcObj {
    int32_t lo;
    int64_t count;
    const BlockType* bt;
    Value* v() { return reinterpret_cast<Value*>(this + 1); }
};

// A script reference to a class instance. Free destroys an owned instance;
// the box outlives it so that later uses fail cleanly.
struct ObjBox : RcObj {
    Object* inst;
    const ClassInfo* cls;
    bool owned;
};
// A box holding one reference; counted with an allowance for the instance.
// force: see chargeHeap.
ObjBox* newObjBox(Object* inst, const ClassInfo* cls, bool owned, bool force = false);

inline void incRef(RcObj* p)
{
    if (p)
        ++p->rc;
}
void freeHeap(RcObj* p);
inline void decRef(RcObj* p)
{
    if (p && --p->rc == 0 && p->pins == 0)
        freeHeap(p);
}
inline void pin(RcObj* p)
{
    if (p)
        ++p->pins;
}
inline void unpin(RcObj* p)
{
    if (p && --p->pins == 0 && p->rc == 0)
        freeHeap(p);
}

// Strings (the functions not inline here are in Heap.cpp)
StrRep* newStr(int64_t len, int64_t cap = 0);
StrRep* makeStr(std::string_view s);
inline int64_t strLen(const RcObj* p)
{
    return p ? static_cast<const StrRep*>(p)->len : 0;
}
inline std::string_view strView(RcObj* p)
{
    if (!p)
        return {};
    auto* s = static_cast<StrRep*>(p);
    return {s->data(), size_t(s->len)};
}
inline std::string toStd(RcObj* p)
{
    return std::string(strView(p));
}
// Makes *slot a string nobody else shares, with room for at least cap bytes.
StrRep* uniqueStr(Value* slot, int64_t cap);
// Appends to *slot in place when it is not shared.
void appendStr(Value* slot, std::string_view tail);
void concatStr(Value* dst, RcObj* a, RcObj* b);
int compareStr(RcObj* a, RcObj* b);
inline bool equalStr(RcObj* a, RcObj* b)
{
    if (a == b)
        return true;
    int64_t la = strLen(a);
    if (la != strLen(b))
        return false;
    return la == 0 || std::memcmp(static_cast<StrRep*>(a)->data(), static_cast<StrRep*>(b)->data(), size_t(la)) == 0;
}

// Blocks (the functions not inline here are in Heap.cpp)
Block* newBlock(const BlockType* bt, int64_t count);
// Bytes that newBlock(bt) takes with the blocks it creates inside, as a frame's
// local records and static arrays hold them.
inline int64_t blockBytes(const BlockType* bt)
{
    int64_t bytes = int64_t(sizeof(Block)) + bt->count * int64_t(sizeof(Value));
    if (bt->isArray)
        return bt->elemInit ? bytes + bt->count * blockBytes(bt->elemInit) : bytes;
    for (const BlockType* inner : bt->slotInit)
        if (inner)
            bytes += blockBytes(inner);
    return bytes;
}
inline Block* newBlock(const BlockType* bt)
{
    return newBlock(bt, bt->count);
}
Block* cloneBlock(Block* b);
// Makes the block in *slot writable (clones it when shared and copy-on-write).
inline Block* writableBlock(Value* slot)
{
    auto* b = static_cast<Block*>(slot->p);
    if (b && b->rc > 1 && b->bt->cow) {
        Block* c = cloneBlock(b);
        --b->rc;
        slot->p = c;
        return c;
    }
    return b;
}
// Dynamic arrays: new length, elements kept, fresh ones default.
void setBlockLength(Value* slot, const BlockType* bt, int64_t len);

// Sets: a block of four 64-bit words, null when empty.
extern const BlockType kSetType;
inline bool setHas(RcObj* s, int64_t e)
{
    if (!s || e < 0 || e > 255)
        return false;
    return (static_cast<Block*>(s)->v()[e >> 6].i >> (e & 63)) & 1;
}

inline void releaseSlot(Value& v)
{
    decRef(v.p);
    v.p = nullptr;
}
inline void assignManaged(Value& dst, RcObj* src)
{
    incRef(src);
    RcObj* old = dst.p;
    dst.p = src;
    decRef(old);
}

} // namespace pascal
