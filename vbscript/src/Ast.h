#pragma once

// The compiled script: a tree of statements and expressions whose names are
// bound to frame slots, globals, fields or procedures once, so that running
// it does no name lookups after a name's first use.

#include "vbscript/src/Values.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vbscript {

class Interp;
struct Proc;
struct ClassDef;
struct Code;
struct Expr;
struct Stmt;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;
using Builtin = Variant (*)(Interp&, Args&);

// What a name stands for.
struct Binding {
    enum Kind : uint8_t {
        Deferred, // not yet looked up: global, procedure, named object, built-in or implicit
        Local,    // index: frame slot
        Global,   // index: global slot
        Field,    // index: field of Me
        MeMember, // a method or property of Me's class
        Proc,
        Builtin,
        Named, // index: named object
        Class, // a class name (New)
    };
    Kind kind = Deferred;
    int index = -1; // for Deferred inside a procedure: the slot an implicit local takes
    vbscript::Proc* proc = nullptr;
    vbscript::Builtin fn = nullptr;
    ClassDef* cls = nullptr;
};

enum class EK : uint8_t {
    Literal,
    Name,
    Apply,  // a(args): call or index; a is the callee
    Member, // a.name; a null: the object of the enclosing With
    Unary,  // -a
    Not,
    Binary,
    New,
    Me,
    Paren, // (a): passed by value
};

struct Expr {
    EK kind = EK::Literal;
    int line = 0, col = 0;
    BinOp op = BinOp::Add;
    Variant value;     // Literal
    std::string name;  // Name, Member, New: as written
    std::string lower; // its lower case
    ExprPtr a, b;
    std::vector<ExprPtr> args;
    Binding bind;
    bool dotted = false; // Member: written with a leading dot inside With
    int8_t pure = -1;    // reading it cannot change a variable: -1 not known yet
};

enum class SK : uint8_t {
    Assign,
    Set,
    Call,
    If,
    Select,
    For,
    ForEach,
    Do,
    Exit,
    Dim,
    ReDim,
    Erase,
    OnErrorResume,
    OnErrorGoto0,
    With,
    Const,
};

enum class ExitKind : uint8_t {
    None,
    Do,
    For,
    Proc,
};

struct DimItem {
    ExprPtr target; // a Name
    std::vector<ExprPtr> bounds;
    bool dynamic = false; // "Dim a()"
};

struct Stmt {
    SK kind = SK::Call;
    int line = 0, col = 0;
    ExprPtr target, value, to, step;
    std::vector<ExprPtr> conds;              // If: one per branch; Select: the subject in value
    std::vector<Block> blocks;               // If/Select: one per branch, then the Else block if any
    std::vector<std::vector<ExprPtr>> cases; // Select: values per Case
    bool hasElse = false;
    Block body;
    int loop = 0; // Do: 0 plain, 1 While first, 2 Until first, 3 While last, 4 Until last
    ExitKind exit = ExitKind::None;
    std::vector<DimItem> dims; // Dim, ReDim, Erase (targets)
    bool preserve = false;
};

struct Param {
    std::string name, lower;
    bool byVal = false;
};

struct Proc {
    enum Kind : uint8_t {
        Sub,
        Function,
        Get,
        Let,
        Set,
    };
    Kind kind = Sub;
    std::string name, lower;
    std::vector<Param> params;
    Block body;
    std::map<std::string, int> locals; // lower name -> slot; slot 0 is the result
    std::map<std::string, bool> constants;
    int frameSize = 1;
    bool isPublic = true;
    bool isDefault = false;
    ClassDef* owner = nullptr;
    int line = 0;
    std::shared_ptr<Code> code; // the VM's code of the body, compiled on first call
};

struct FieldDef {
    std::string name, lower;
    bool isPublic = true;
};

struct ClassDef {
    std::string name, lower;
    std::vector<FieldDef> fields;
    std::map<std::string, int> fieldIndex;
    std::map<std::string, Proc*> methods, gets, lets, sets;
    Proc* defaultMember = nullptr;
    Proc* initialize = nullptr;
    Proc* terminate = nullptr;
    Block fieldDims; // Dim statements of fields with bounds, run for each instance
};

struct Program {
    Block main;
    std::vector<std::unique_ptr<Proc>> procs;
    std::vector<std::unique_ptr<ClassDef>> classes;
    std::map<std::string, Proc*> procByName;
    std::map<std::string, ClassDef*> classByName;
    std::map<std::string, int> globals; // declared at the top level
    std::vector<std::string> globalNames;
    std::vector<uint8_t> globalConst; // 1: a Const
    bool optionExplicit = false;
    // Code compiled at run time (Execute, ExecuteGlobal, Eval), alive as long as the program.
    std::vector<std::unique_ptr<Block>> fragments;
    std::vector<ExprPtr> expressions;
    std::map<std::pair<Proc*, std::string>, Block*> fragmentCache;
    std::map<std::pair<Proc*, std::string>, Expr*> expressionCache;
    // The VM's code of each block and Eval expression, compiled on first run.
    std::map<const void*, std::shared_ptr<Code>> codes;
};

} // namespace vbscript
