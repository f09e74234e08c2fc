#pragma once

// Instructions and compiled programs. Registers are slots of the current
// frame; the main block's frame starts with the globals.

#include "pascal/src/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pascal {

// The instruction set, one line per instruction: X(NAME, "operands  effect").
// A, B, C are the fields a, b, c of Ins. R[x] is register x of the current
// frame, G[x] global slot x, K[x] constant x of the program; ^R[x] is the
// slot R[x] points to (a var pointer). blk[i] is element i of a block
// (record, array or set) and low the block's low bound. Integers are 64 bits
// and wrap. "M" variants move reference-counted values (the new one gains a
// reference, the old one loses one); the plain ones copy the raw 8 bytes.
// "pc := x" jumps to instruction x; taken jumps and calls check Stop. A
// failed check raises a script exception.
// clang-format off
#define PASCAL_OPCODES(X) \
    X(LINE,      "A        line event for fn->lines[A] (only with EngineOptions::lineEvents)") \
    /* loads and moves */ \
    X(LOADI,     "A B      R[A] := B") \
    X(LOADK,     "A B      R[A] := K[B]") \
    X(LOADKM,    "A B      R[A] := K[B]") \
    X(MOV,       "A B      R[A] := R[B]") \
    X(MOVM,      "A B      R[A] := R[B]") \
    X(MOVT,      "A B      R[A] := R[B]; R[B] := nil  (takes the temp's reference)") \
    X(CLR,       "A        R[A] := nil  (releases the old value)") \
    X(GETG,      "A B      R[A] := G[B]") \
    X(GETGM,     "A B      R[A] := G[B]") \
    X(SETG,      "A B      G[A] := R[B]") \
    X(SETGM,     "A B      G[A] := R[B]") \
    X(LOADREF,   "A B      R[A] := ^R[B]") \
    X(LOADREFM,  "A B      R[A] := ^R[B]") \
    X(STOREREF,  "A B      ^R[A] := R[B]") \
    X(STOREREFM, "A B      ^R[A] := R[B]") \
    /* pointers and pins */ \
    X(PTRL,      "A B      R[A] := @R[B]") \
    X(PTRG,      "A B      R[A] := @G[B]") \
    X(PTRF,      "A B C    R[A] := @(^R[B]).blk[C]  (unshares the block)") \
    X(PTRE,      "A B C    R[A] := @(^R[B]).blk[R[C] - low]  (unshares; index checked)") \
    X(PIN,       "B        pin the block ^R[B] until the matching UNPIN") \
    X(UNPIN,     "A        release the last A pins") \
    /* fields (index C or B fixed) and elements (index in a register) */ \
    X(GETF,      "A B C    R[A] := R[B].blk[C]") \
    X(GETFM,     "A B C    R[A] := R[B].blk[C]") \
    X(SETF,      "A B C    R[A].blk[B] := R[C]  (unshares R[A])") \
    X(SETFM,     "A B C    R[A].blk[B] := R[C]  (unshares R[A])") \
    X(GETE,      "A B C    R[A] := R[B].blk[R[C] - low]  (index checked)") \
    X(GETEM,     "A B C    R[A] := R[B].blk[R[C] - low]  (index checked)") \
    X(SETE,      "A B C    R[A].blk[R[B] - low] := R[C]  (unshares R[A]; index checked)") \
    X(SETEM,     "A B C    R[A].blk[R[B] - low] := R[C]  (unshares R[A]; index checked)") \
    X(GETE0,     "A B C    R[A] := R[B].blk[R[C]]  (0-based; index checked)") \
    X(GETEM0,    "A B C    R[A] := R[B].blk[R[C]]  (0-based; index checked)") \
    X(SETE0,     "A B C    R[A].blk[R[B]] := R[C]  (0-based; unshares R[A]; index checked)") \
    X(SETEM0,    "A B C    R[A].blk[R[B]] := R[C]  (0-based; unshares R[A]; index checked)") \
    X(PTRE0,     "A B C    R[A] := @(^R[B]).blk[R[C]]  (0-based; unshares; index checked)") \
    /* integers */ \
    X(ADD,       "A B C    R[A] := R[B] + R[C]") \
    X(SUB,       "A B C    R[A] := R[B] - R[C]") \
    X(MUL,       "A B C    R[A] := R[B] * R[C]") \
    X(ADD32,     "A B C    R[A] := Int32(R[B] + R[C])") \
    X(SUB32,     "A B C    R[A] := Int32(R[B] - R[C])") \
    X(MUL32,     "A B C    R[A] := Int32(R[B] * R[C])") \
    X(ADDI,      "A B C    R[A] := R[B] + C") \
    X(ADDI32,    "A B C    R[A] := Int32(R[B] + C)") \
    X(IDIV,      "A B C    R[A] := R[B] div R[C]  (EDivByZero if R[C] = 0)") \
    X(IMOD,      "A B C    R[A] := R[B] mod R[C]  (EDivByZero if R[C] = 0)") \
    X(NEG,       "A B      R[A] := -R[B]") \
    X(AND,       "A B C    R[A] := R[B] and R[C]  (bitwise)") \
    X(OR,        "A B C    R[A] := R[B] or R[C]  (bitwise)") \
    X(XOR,       "A B C    R[A] := R[B] xor R[C]  (bitwise)") \
    X(NOT,       "A B      R[A] := not R[B]  (bitwise)") \
    X(NOTB,      "A B      R[A] := not R[B]  (Boolean: R[B] xor 1)") \
    X(SHL,       "A B C    R[A] := R[B] shl (R[C] and 63)") \
    X(SHR,       "A B C    R[A] := R[B] shr (R[C] and 63)  (logical)") \
    X(SHL32,     "A B C    R[A] := Int32(UInt32(R[B]) shl (R[C] and 31))") \
    X(SHR32,     "A B C    R[A] := UInt32(R[B]) shr (R[C] and 31)") \
    X(CVT,       "A B C    R[A] := R[B] narrowed to C: 0 Int8, 1 UInt8, 2 Int16, 3 UInt16, 4 Int32, 5 UInt32") \
    X(EQ,        "A B C    R[A] := R[B] = R[C]") \
    X(NE,        "A B C    R[A] := R[B] <> R[C]") \
    X(LT,        "A B C    R[A] := R[B] < R[C]") \
    X(LE,        "A B C    R[A] := R[B] <= R[C]") \
    X(EQI,       "A B C    R[A] := R[B] = C") \
    X(LTI,       "A B C    R[A] := R[B] < C") \
    X(GTI,       "A B C    R[A] := R[B] > C") \
    /* reals (doubles) */ \
    X(ADDR,      "A B C    R[A] := R[B] + R[C]") \
    X(SUBR,      "A B C    R[A] := R[B] - R[C]") \
    X(MULR,      "A B C    R[A] := R[B] * R[C]") \
    X(DIVR,      "A B C    R[A] := R[B] / R[C]  (raises if R[C] = 0)") \
    X(NEGR,      "A B      R[A] := -R[B]") \
    X(ITOR,      "A B      R[A] := Double(integer R[B])") \
    X(EQR,       "A B C    R[A] := R[B] = R[C]") \
    X(NER,       "A B C    R[A] := R[B] <> R[C]") \
    X(LTR,       "A B C    R[A] := R[B] < R[C]") \
    X(LER,       "A B C    R[A] := R[B] <= R[C]") \
    /* jumps (integer compares) */ \
    X(JMP,       "A        pc := A") \
    X(JT,        "A B      if R[A] <> 0 then pc := B") \
    X(JF,        "A B      if R[A] = 0 then pc := B") \
    X(JLT,       "A B C    if R[A] < R[B] then pc := C") \
    X(JLE,       "A B C    if R[A] <= R[B] then pc := C") \
    X(JEQ,       "A B C    if R[A] = R[B] then pc := C") \
    X(JNE,       "A B C    if R[A] <> R[B] then pc := C") \
    X(JLTI,      "A B C    if R[A] < B then pc := C") \
    X(JLEI,      "A B C    if R[A] <= B then pc := C") \
    X(JGTI,      "A B C    if R[A] > B then pc := C") \
    X(JGEI,      "A B C    if R[A] >= B then pc := C") \
    X(JEQI,      "A B C    if R[A] = B then pc := C") \
    X(JNEI,      "A B C    if R[A] <> B then pc := C") \
    X(FORI,      "A B C    if R[A] < R[B] then begin Inc(R[A]); pc := C end") \
    X(FORD,      "A B C    if R[A] > R[B] then begin Dec(R[A]); pc := C end") \
    /* strings (characters 1-based, index checked) */ \
    X(CONCAT,    "A B C    R[A] := R[B] + R[C]  (appends in place when R[A] is unshared)") \
    X(CHSTR,     "A B      R[A] := string of the one character R[B]") \
    X(STRIDX,    "A B C    R[A] := Ord(R[B][R[C]])") \
    X(STRSET,    "A B C    R[A][R[B]] := Chr(R[C])  (unshares R[A])") \
    X(STRSETP,   "A B C    (^R[A])[R[B]] := Chr(R[C])  (unshares ^R[A])") \
    X(LENS,      "A B      R[A] := Length(string R[B])") \
    X(LENA,      "A B      R[A] := element count of the block R[B] (0 if nil)") \
    X(EQS,       "A B C    R[A] := R[B] = R[C]") \
    X(NES,       "A B C    R[A] := R[B] <> R[C]") \
    X(LTS,       "A B C    R[A] := R[B] < R[C]") \
    X(LES,       "A B C    R[A] := R[B] <= R[C]") \
    /* sets of 0..255 (nil is the empty set) */ \
    X(SETINCL,   "A B      R[A] := R[A] + [R[B]]  (R[B] checked; unshares R[A])") \
    X(SETRANGE,  "A B C    R[A] := R[A] + [R[B]..R[C]]  (bounds checked; unshares R[A])") \
    X(SETUNION,  "A B C    R[A] := R[B] + R[C]") \
    X(SETDIFF,   "A B C    R[A] := R[B] - R[C]") \
    X(SETINTER,  "A B C    R[A] := R[B] * R[C]") \
    X(SETIN,     "A B C    R[A] := R[B] in R[C]") \
    X(SETEQ,     "A B C    R[A] := R[B] = R[C]") \
    X(SETLE,     "A B C    R[A] := R[B] <= R[C]  (subset)") \
    /* blocks */ \
    X(NEWBLK,    "A B C    R[A] := new block of Program::blockTypes[B] with C elements") \
    X(SETLEN,    "A B C    SetLength(^R[A], R[B]): a string if C < 0, else an array of blockTypes[C]") \
    X(OPENARR,   "A B      R[A] := R[B] as a 0-based open array (copied if its low bound is not 0)") \
    /* calls */ \
    X(CALL,      "A B      call funcs[B] with its frame at R[A] (R[A] result, R[A+1].. arguments)") \
    X(CALLN,     "A B      call natives[B] on R[A].. (R[A] result, R[A+1].. Self if a method, arguments)") \
    X(RET,       "         return to the caller; R[0] is the result") \
    /* exceptions */ \
    X(RAISE,     "A        raise the exception object R[A] (nil: access violation)") \
    X(RERAISE,   "A        raise R[A] again (the exception being handled; nil raises Exception)") \
    X(ENDFIN,    "A B C    end of finally: if R[A] = 1 raise R[C]; if R[A] = 2 pc := R[B]; R[A] := 0") \
    X(EXCIS,     "A B C    R[A] := R[B] is classes[C]  (false for nil or a freed object)") \
    X(EXCMSG,    "A B      R[A] := message of the exception R[B]") \
    X(CASTCHK,   "A B      raise 'Invalid class typecast' unless R[A] is nil or a classes[B]")
// clang-format on

enum Op : int32_t {
#define PASCAL_OP_ENUM(n, doc) OP_##n,
    PASCAL_OPCODES(PASCAL_OP_ENUM)
#undef PASCAL_OP_ENUM
    OP_COUNT
};

// One instruction: an Op and its operands (see the table above).
struct Ins {
    int32_t op;
    int32_t a, b, c;
};

struct LineEntry {
    int pc;
    int pos; // character offset of the statement
};

// A protected range: exceptions raised at pc in [start, end) go to handler.
struct Handler {
    int start, end, handler;
    int excSlot;  // receives the exception object
    int modeSlot; // finally: 1 = exception pending; -1 for except handlers
    int pinDepth; // pins of enclosing with statements that stay active
};

struct VarInfo {
    std::string name;
    Type* type;
    int slot;
    bool byRef;
};

struct Function {
    std::string name;
    int index = 0;
    Signature sig;
    int nparams = 0;
    int frameSize = 1;
    int zeroFrom = 1; // slots below are set by the caller
    std::vector<Ins> code;
    std::vector<int> managedSlots; // sorted
    std::vector<int> entryZero;    // slots cleared on entry: managed ones and declared variables
    std::vector<std::pair<int, const BlockType*>> initBlocks;
    int64_t blockBytes = 0; // what the initBlocks take on each call
    std::vector<LineEntry> lines;
    std::vector<Handler> handlers;
    std::vector<VarInfo> vars; // parameters and locals, for listings
    bool defined = false;
    int declPos = 0;
};

struct Program {
    std::vector<std::unique_ptr<Function>> funcs; // funcs[0] = main block
    std::vector<Value> consts;                    // managed constants hold a reference
    std::vector<uint8_t> constManaged;
    std::vector<const NativeEntry*> natives;
    std::vector<std::unique_ptr<NativeEntry>> ownNatives;
    std::vector<const ClassInfo*> classes;    // for EXCIS
    std::vector<const BlockType*> blockTypes; // for NEWBLK and SETLEN
    int nglobals = 0;
    std::vector<int> globalManaged;
    std::vector<std::pair<int, const BlockType*>> globalInit;
    std::vector<VarInfo> globals;
    struct GlobalConst {
        int slot;
        Type* type;
        ConstVal value;
    };
    std::vector<GlobalConst> globalConsts;
    TypePool types;

    ~Program();
};

} // namespace pascal
