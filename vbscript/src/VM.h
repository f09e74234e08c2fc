#pragma once

// The VM's state inside an interpreter: the operand stacks of the running
// codes and the calls whose arguments are being passed.

#include "vbscript/src/Interp.h"

#include <deque>
#include <memory>
#include <vector>

namespace vbscript {

struct Code;
struct Ins;

// Where a running code's state is held: its values (temporaries, then the
// operand stack), its place table and what was open as it started.
struct CodeState {
    Variant* t = nullptr;
    size_t size = 0;        // values taken
    size_t places = 0;      // place-table entries taken (0: the frame's slots are its places)
    size_t pendingBase = 0; // pending calls open as it started
    size_t withBase = 0;    // its frame's With objects as it started
};

// A procedure called by script code runs on in its caller's dispatch loop:
// the caller as it was at the call, to go on with when it returns.
struct InlineCall {
    Code* code = nullptr;
    const Ins* ret = nullptr; // the caller's instruction that made the call
    Variant* sp = nullptr;    // the caller's operand stack; the result goes to *sp
    Variant** wp = nullptr;
    CodeState* state = nullptr; // the caller's
    Frame* f = nullptr;     // the caller's frame
    Frame* outer = nullptr; // Interp::frame at the call
    bool result = false;    // the result is pushed
};

// A callee resolved before its arguments: a procedure receives them in its
// new frame (ByRef ones as the caller's variables), anything else as values.
struct PendingCall {
    enum Kind : uint8_t {
        Procedure, // proc, frame
        Builtin,   // name->bind.fn, args
        Variable,  // name: a variable indexed or its object's default member, args
        Target,    // target.member(args)
    };
    Kind kind = Procedure;
    Proc* proc = nullptr;
    Expr* name = nullptr;
    std::string_view member;
    std::string_view holder; // the name the target was read from
    Variant target;
    Frame frame;
    Args args;
    // Arrays whose elements go ByRef: locked until the call is closed.
    std::vector<std::shared_ptr<Array>> pinned;
    // A procedure running inline: its caller, and its own code's state.
    InlineCall back;
    CodeState state;
};

// Values of the running codes (temporaries, then the operand stack), and
// the tables of their W places, in segments that never move, so that a
// nested run takes its own without copying the outer ones.
template <class T>
class SegmentStack {
public:
    // n values after the last ones taken.
    [[gnu::always_inline]] T* take(size_t n)
    {
        if (size_t(end_ - top_) >= n) [[likely]] {
            T* at = top_;
            top_ += n;
            return at;
        }
        return takeMore(n);
    }
    // The last n values taken go back.
    [[gnu::always_inline]] void give(size_t n)
    {
        top_ -= n;
        if (top_ == base_ && current_ > 0) [[unlikely]]
            back();
    }

private:
    [[gnu::noinline]] T* takeMore(size_t n)
    {
        if (!segments_.empty())
            segments_[current_].used = size_t(top_ - base_);
        for (;;) {
            if (current_ == segments_.size())
                segments_.push_back({std::make_unique<T[]>(std::max(n, kSize)), std::max(n, kSize), 0});
            Segment& s = segments_[current_];
            if (s.size - s.used >= n) {
                base_ = s.values.get();
                end_ = base_ + s.size;
                T* at = base_ + s.used;
                top_ = at + n;
                return at;
            }
            if (s.used == 0) { // too small for this take: a larger one in its place
                s.values = std::make_unique<T[]>(n);
                s.size = n;
                continue;
            }
            ++current_;
        }
    }
    // The current segment is empty: the one before goes on.
    [[gnu::noinline]] void back()
    {
        segments_[current_].used = 0;
        --current_;
        Segment& s = segments_[current_];
        base_ = s.values.get();
        top_ = base_ + s.used;
        end_ = base_ + s.size;
    }

    static constexpr size_t kSize = 16384;
    struct Segment {
        std::unique_ptr<T[]> values;
        size_t size = 0, used = 0; // used: of a segment before the current one
    };
    std::vector<Segment> segments_;
    size_t current_ = 0;
    T* base_ = nullptr; // the current segment: its values, the first one not taken, its end
    T* top_ = nullptr;
    T* end_ = nullptr;
};

struct VmState {
    SegmentStack<Variant> values;
    SegmentStack<Variant*> places;
    // pending[0, depth): the open calls. The entries past them keep their
    // vectors' room for the next calls; each held apart, so that a frame in use never moves.
    std::vector<std::unique_ptr<PendingCall>> pending;
    size_t depth = 0;
    PendingCall* top = nullptr; // pending[depth - 1]
    // The innermost pending call has gone.
    void popped()
    {
        --depth;
        top = depth ? pending[depth - 1].get() : nullptr;
    }
    std::vector<Args> argPool; // argument vectors of finished calls, for reuse
    std::vector<std::unique_ptr<Frame>> framePool; // frames of finished calls with values (callWithValues)
};

} // namespace vbscript
