#pragma once

// The standard functions, registered by theme (one file each).

#include "vbscript/src/Interp.h"

#include <map>

namespace vbscript {

using BuiltinTable = std::map<std::string, Builtin>;

void addStringBuiltins(BuiltinTable& table);
void addByteBuiltins(BuiltinTable& table); // LenB, MidB, ...; Escape and Unescape
void addMathBuiltins(BuiltinTable& table);
void addConversionBuiltins(BuiltinTable& table);
void addDateBuiltins(BuiltinTable& table);
void addFormatBuiltins(BuiltinTable& table);
void addDynamicBuiltins(BuiltinTable& table);

// Checks the argument count (450 "Wrong number of arguments ...").
void arity(const Args& args, size_t min, size_t max);
// An optional argument: absent or omitted (Empty) gives the fallback.
int64_t optLong(const Args& args, size_t i, int64_t fallback);
bool textCompare(const Args& args, size_t i);

} // namespace vbscript
