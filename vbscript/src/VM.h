#pragma once

// The VM's state inside an interpreter: the operand stacks of the running
// codes and the calls whose arguments are being passed.

#include "vbscript/src/Interp.h"

#include <deque>
#include <memory>
#include <vector>

namespace vbscript {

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
    Variant target;
    Frame frame;
    Args args;
};

// Values of the running codes (temporaries, then the operand stack), in
// segments that never move, so that a nested run takes its own without
// copying the outer ones.
class ValueStack {
public:
    Variant* take(size_t n);
    void give(Variant* base, size_t n);

private:
    struct Segment {
        std::unique_ptr<Variant[]> values;
        size_t size = 0, used = 0;
    };
    std::vector<Segment> segments_;
    size_t current_ = 0;
};

struct VmState {
    ValueStack values;
    // pending[0, depth): the open calls. The entries past them keep their
    // vectors' room for the next calls; a deque, so that a frame in use never moves.
    std::deque<PendingCall> pending;
    size_t depth = 0;
    std::vector<Args> argPool; // argument vectors of finished calls, for reuse
};

} // namespace vbscript
