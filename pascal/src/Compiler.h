#pragma once

// One-pass compiler: parses the token stream, checks static types and emits
// byte code straight into the program's functions.

#include "pascal/src/Bytecode.h"
#include "pascal/src/Lexer.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace pascal {

struct CompileError {
    std::string text;
    int pos;
};

enum class Intrinsic {
    None,
    Copy,
    Length,
    SetLength,
    Inc,
    Dec,
    Ord,
    Chr,
    Succ,
    Pred,
    Low,
    High,
    Odd,
    Exit,
    Break,
    Continue,
    Assigned,
    Include,
    Exclude,
    SizeOf,
    GetExceptionMessage,
};

struct Symbol {
    enum class Kind {
        Const,
        Type,
        Var,
        Func,
        Natives,
        Intrinsic
    };
    Symbol() = default;
    explicit Symbol(Kind k) : kind(k) { }
    Kind kind = Kind::Const;
    Type* type = nullptr;
    ConstVal cv; // Const
    enum class Storage {
        Local,
        Global,
        Ref
    } storage = Storage::Local;              // Var
    int slot = 0;                            // Var: register or global index
    int func = -1;                           // Func
    std::vector<const NativeEntry*> natives; // Natives (overloads)
    Intrinsic intrinsic = Intrinsic::None;
    bool isConstVar = false;   // const parameter or typed constant
    mutable bool used = false; // for the unused-variable hint
    int declPos = -1;          // variables that get the hint
};
using Scope = std::unordered_map<std::string, Symbol>;

// Symbols provided by the engine and the host, outside the program.
struct OuterScopes {
    const Scope* host;   // registered routines, variables and classes
    const Scope* system; // standard routines, types and classes
    const StdTypes* types;
};

// What an expression compiled to.
struct Operand {
    enum class K {
        Void,
        Const,
        Reg,
        Global,
        Ref,
        Cmp,
        TypeRef
    } k = K::Void;
    Type* type = nullptr;
    int reg = -1;
    bool temp = false;
    ConstVal cv;
    // Cmp: a pending comparison "ra op rb" (or ra op imm)
    int cmpOp = 0; // Tok::Lt ... Tok::Ge as int
    int rb = -1;
    bool rbImm = false;
    int64_t imm = 0;
    char cmpClass = 'i'; // i r s

    // A value held in a register (a temporary unless said otherwise).
    static Operand inReg(int reg, Type* t, bool temp = true)
    {
        Operand o;
        o.k = K::Reg;
        o.reg = reg;
        o.temp = temp;
        o.type = t;
        return o;
    }
};

struct Selector {
    enum class K {
        Field,
        Elem,
        StrChar
    } k;
    int idx = 0;  // field slot
    int reg = -1; // index register
    Type* container = nullptr;
};

// A variable access path, kept symbolic until it is read, written or addressed.
struct Desig {
    enum class Base {
        Local,
        Global,
        Ref,
        Value,
        Prop,
        Func,
        Natives,
        Intrinsic,
        TypeRef,
        Method,
        Const
    } base;
    Type* type = nullptr; // type of the whole designator
    Type* baseType = nullptr;
    int reg = -1; // Local/Ref/Value register, Prop/Method object register
    bool valueTemp = false;
    int g = -1; // Global index
    bool readOnly = false;
    std::vector<Selector> path;
    const PropInfo* prop = nullptr;
    std::vector<int> propArgs;
    const Symbol* sym = nullptr;    // routine symbols
    const ClassInfo* cls = nullptr; // Method / TypeRef of a class
    std::string memberName;
    ConstVal cv;
    int pos = 0;
    bool wasCall = false; // a routine call whose value is unused as a statement
};

struct LoopCtx {
    std::vector<int> breaks, continues;
    int finallyDepth;
    int pinDepth;
};

struct FinallyCtx {
    int modeSlot, targetSlot;
    std::vector<int> jumpsToStart; // JMP instructions to patch to the finally code
};

struct ExceptCtx {
    int excSlot;
};

class Compiler {
public:
    Compiler(std::string_view source, const OuterScopes& outer, Program& prog, bool lineEvents);
    // Throws CompileError (and LexError) on the first error.
    void compileProgram();
    // Variables the host declared (bound later with SetVarToInstance).
    void addHostVariables(const std::vector<std::pair<std::string, Type*>>& vars);
    // Parses "function Name(params): Type;" against the given scopes.
    static Signature parseDeclaration(std::string_view text, const OuterScopes& outer, bool* isProperty = nullptr,
                                      std::vector<Param>* propIndex = nullptr, bool* isDefault = nullptr);
    std::vector<CompilerMessage> hints;

private:
    // tokens and errors (Compiler.cpp)
    const Token& cur() const { return toks_[p_]; }
    const Token& peek(int n = 1) const { return toks_[std::min(p_ + size_t(n), toks_.size() - 1)]; }
    bool is(Tok t) const { return cur().kind == t; }
    bool accept(Tok t)
    {
        if (is(t)) {
            ++p_;
            return true;
        }
        return false;
    }
    void expect(Tok t);
    std::string ident();
    [[noreturn]] void error(const std::string& text) const;
    [[noreturn]] void errorAt(const std::string& text, int pos) const;

    // declarations, types and routine headers (Compiler.cpp)
    void declarations(bool global);
    void constSection(bool global);
    void typeSection(bool global);
    void varSection(bool global);
    void routine(bool isFunction);
    void paramList(Signature& sig);
    Type* parseType(const std::string& name = {});
    Type* typeByName(const std::string& name);
    Type* recordType(const std::string& name);
    Type* arrayType(const std::string& name);
    ConstVal constExpr(Type*& type);
    // Parses a typed constant's value and appends it to the program's global constants.
    void typedConstInit(Type* t);
    void hintUnused(const Scope& scope, const std::string& where);
    const Symbol* lookup(const std::string& lname) const;
    Symbol& declare(const std::string& name, Symbol s, int pos);
    int newGlobal(Type* t, const std::string& name);
    int newLocal(Type* t, const std::string& name, bool byRef = false);
    void beginFunction(Function* f);
    void endFunction();
    void checkForwards();
    // frame slots: temporaries, and one kind (raw or managed) per slot
    int allocTemp(bool managed);
    int allocArea(const std::vector<bool>& managedKinds);
    void markSlot(int slot, bool managed);

    // statements (CompileStmt.cpp)
    void block();
    void statement();
    void compound();
    void assignmentOrCall();
    void ifStmt();
    void whileStmt();
    void repeatStmt();
    void forStmt();
    void caseStmt();
    void withStmt();
    void tryStmt();
    void raiseStmt();
    void emitExit();
    void emitLoopJump(bool isBreak);
    void jumpThroughFinally(int finallyFloor, std::vector<int>& patchList);
    void markStatement(int pos);

    // expressions (CompileExpr.cpp)
    Operand expr(int dst = -1, Type* dstType = nullptr);
    Operand simpleExpr(int dst, Type* dstType);
    Operand term(int dst, Type* dstType);
    Operand factor();
    Operand binary(Tok op, Operand a, Operand b, int dst, Type* dstType, int pos);
    Operand compare(Tok op, Operand a, Operand b, int pos);
    Operand setConstructor(Type* elemHint);
    Operand typeCast(Type* t, int pos);

    // variable paths, calls and argument passing (CompileDesig.cpp)
    Desig designator();
    Desig identDesig(const std::string& name, int pos);
    void selectors(Desig& d);
    void member(Desig& d, const std::string& name, int pos);
    Operand readDesig(Desig& d, int dst = -1);
    void storeDesig(Desig& d, Operand v, int pos);
    // Pointer to the designated slot. With pin, every block on the path is kept
    // alive (on the VM's pin stack) while the pointer is in use.
    int addrOf(Desig& d, int pos, int pin = 0);
    Operand callDesig(Desig& d, bool wantValue);
    Operand callScript(int funcIdx, int pos);
    Operand callNative(const std::vector<const NativeEntry*>& overloads, int selfReg, int pos, const std::string& name);
    void compileArgs(const Signature& sig, int base, int off, int pos);
    void compileArg(const Param& prm, int slot);
    bool varCompatible(Type* formal, Type* actual) const;
    int blockTypeIndex(const BlockType* bt);
    void arrayLiteral(Type* openType, int slot);
    void arrayOfConst(int slot);
    Desig hiddenWithBase(Desig d, int pos);
    int nativeIndex(const NativeEntry* e);

    // intrinsics (CompileIntrinsic.cpp): intrinsic() dispatches to one function per routine or group
    Operand intrinsic(Intrinsic which, const std::string& name, int pos, bool wantValue);
    // Reads "(arguments)" with parse, which gets the position of the first argument.
    using IntrinsicParser = Operand (Compiler::*)(Intrinsic which, int apos);
    Operand intrinsicArgs(IntrinsicParser parse, Intrinsic which);
    Operand constInt(int64_t v, Type* t);
    Operand intrinsicExit(int pos);
    Operand intrinsicExceptionMessage();
    Operand intrinsicCopy(Intrinsic which, int apos);
    const NativeEntry* arrayCopyNative(Type* arrayType);
    Operand intrinsicLength(Intrinsic which, int apos);
    Operand intrinsicSetLength(Intrinsic which, int apos);
    void setLengthLevel(int ptr, Type* t, const std::vector<int>& dims, size_t k, int apos);
    Operand intrinsicIncDec(Intrinsic which, int apos);
    void incLocal(const Desig& d, int imm);
    void incDesig(Desig& d, Operand delta, bool dec, int apos);
    Operand intrinsicOrdinal(Intrinsic which, int apos);
    Operand foldOrdinal(Intrinsic which, const Operand& a);
    Operand emitOrdinal(Intrinsic which, Operand a);
    Operand intrinsicLowHigh(Intrinsic which, int apos);
    Type* typeArgument();
    Operand intrinsicAssigned(Intrinsic which, int apos);
    Operand intrinsicIncludeExclude(Intrinsic which, int apos);
    Operand intrinsicSizeOf(Intrinsic which, int apos);

    // emission, operands in registers, conversions, comparisons and jumps (CompileOperand.cpp)
    int emit(int op, int a = 0, int b = 0, int c = 0);
    int here() const { return int(fn_->code.size()); }
    void patch(int at, int target);
    void patchJumps(std::vector<int>& list, int target);
    int constIndex(const ConstVal& cv, Type* t);
    int toReg(Operand& o, int dst = -1);
    Operand convert(Operand o, Type* want, int pos, bool explicitCast = false);
    bool assignable(Type* dst, const Operand& src) const;
    void condJump(Operand c, bool jumpIf, std::vector<int>& patchList);
    Operand materialize(Operand c, int dst = -1);
    Operand constOp(Type* t, const ConstVal& cv);
    bool isManaged(Type* t) const { return t && t->managed(); }
    int intKindCode(Type* t) const;
    bool intFits(Type* src, Type* dst) const;

    std::vector<Token> toks_;
    size_t p_ = 0;
    const OuterScopes& outer_;
    Program& prog_;
    const StdTypes& T_;
    bool lineEvents_;
    Scope globals_;
    Scope locals_;
    Scope hostVars_;
    bool inRoutine_ = false;
    Function* fn_ = nullptr;
    std::vector<int8_t> slotKind_; // 0 unset, 1 raw, 2 managed
    int fixedTop_ = 0;             // first temp slot
    int tempTop_ = 0;
    std::vector<LoopCtx> loops_;
    std::vector<FinallyCtx> finallies_;
    std::vector<ExceptCtx> excepts_;
    std::vector<int> exitJumps_;
    struct WithScope {
        Desig base;
    };
    std::vector<WithScope> withs_;
    int depth_ = 0;
    int pinCount_ = 0;       // pins taken for the var arguments of the call being compiled
    int argPins_ = 0;        // pins of the last argument list
    bool resultSet_ = false; // the routine being compiled assigns its result somewhere
    void noteStore(const Desig& d)
    {
        if (inRoutine_ && d.base == Desig::Base::Local && d.reg == 0)
            resultSet_ = true;
    }
    std::unordered_map<const NativeEntry*, int> nativeIdx_;
};

} // namespace pascal
