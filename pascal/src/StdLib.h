#pragma once

// The standard library of scripts: registration of the system scope and the
// standard classes, and helpers shared by built-in routines.

#include "pascal/src/Compiler.h"
#include "pascal/src/VM.h"

namespace pascal {

// Fills the system scope with the standard types, constants, intrinsics and routines (StdLib.cpp).
void registerStdTypes(Scope& system, TypePool& pool, StdTypes& t);
void registerStdRoutines(Scope& system, const OuterScopes& outer, std::vector<std::unique_ptr<NativeEntry>>& owned);
// TObject, Exception and its kin, TStrings, TStringList (StdClasses.cpp).
void registerStdClasses(Engine& engine, const OuterScopes& outer, StdClasses& out);

// Copy of part of a dynamic array: args[1] array, [2] start, [3] count (StdLib.cpp).
void arrayCopy(VM&, Value* args);

// Result helpers for built-ins.
inline void setResultStr(Value& v, std::string_view s)
{
    RcObj* old = v.p;
    v.p = makeStr(s);
    decRef(old);
}

} // namespace pascal
