#pragma once

// Instructions and compiled programs. Registers are slots of the current
// frame; the main block's frame starts with the globals.

#include "Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pascal {

// X(name): a = destination unless said otherwise. "M" variants handle
// reference-counted slots; plain ones copy raw 8 bytes.
#define PASCAL_OPCODES(X)                                                                                              \
    X(NOP)                                                                                                             \
    X(LINE) X(LOADI) X(LOADK) X(LOADKM) X(MOV) X(MOVM) X(MOVT) X(CLR) X(GETG) X(GETGM) X(SETG) X(SETGM) X(LOADREF)     \
        X(LOADREFM) X(STOREREF) X(STOREREFM) X(PTRL) X(PTRG) X(PTRF) X(PTRE) X(PIN) X(UNPIN) X(GETF) X(GETFM) X(SETF)  \
            X(SETFM) X(GETE) X(GETEM) X(SETE) X(SETEM) X(GETE0) X(GETEM0) X(SETE0) X(SETEM0) X(PTRE0) X(ADD) X(SUB)    \
                X(MUL) X(ADD32) X(SUB32) X(MUL32) X(ADDI) X(ADDI32) X(IDIV) X(IMOD) X(NEG) X(AND) X(OR) X(XOR) X(NOT)  \
                    X(NOTB) X(SHL) X(SHR) X(SHL32) X(SHR32) X(CVT) X(RNGCHK) X(EQ) X(NE) X(LT) X(LE) X(EQI) X(LTI)     \
                        X(GTI) X(ADDR) X(SUBR) X(MULR) X(DIVR) X(NEGR) X(ITOR) X(EQR) X(NER) X(LTR) X(LER) X(JMP)      \
                            X(JT) X(JF) X(JLT) X(JLE) X(JEQ) X(JNE) X(JLTI) X(JLEI) X(JGTI) X(JGEI) X(JEQI) X(JNEI)    \
                                X(FORI) X(FORD) X(CONCAT) X(CHSTR) X(STRIDX) X(STRSET) X(STRSETP) X(LENS) X(LENA)      \
                                    X(EQS) X(NES) X(LTS) X(LES) X(SETNEW) X(SETINCL) X(SETRANGE) X(SETUNION)           \
                                        X(SETDIFF) X(SETINTER) X(SETIN) X(SETEQ) X(SETLE) X(NEWBLK) X(SETLEN)          \
                                            X(OPENARR) X(CALL) X(CALLN) X(RET) X(RAISE) X(RERAISE) X(ENDFIN) X(EXCIS)  \
                                                X(EXCMSG) X(CASTCHK) X(ERROR)

enum Op : int32_t {
#define PASCAL_OP_ENUM(n) OP_##n,
    PASCAL_OPCODES(PASCAL_OP_ENUM)
#undef PASCAL_OP_ENUM
    OP_COUNT
};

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
    bool resultManaged = false;
    std::vector<Ins> code;
    std::vector<int> managedSlots; // sorted
    std::vector<int> entryZero;    // slots cleared on entry: managed ones and declared variables
    std::vector<std::pair<int, const BlockType*>> initBlocks;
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
