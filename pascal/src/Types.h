#pragma once

// Static types of the dialect, routine signatures and class descriptions.

#include "pascal/src/Value.h"

#include "pascal/Engine.h"

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pascal {

class VM;

enum class TypeKind {
    Void,
    Ordinal,
    Real,
    String,
    Record,
    StaticArray,
    DynArray,
    OpenArray,
    ArrayOfConst,
    Set,
    Class,
    Nil
};
// Storage and arithmetic class of an ordinal.
enum class OrdKind {
    S8,
    U8,
    S16,
    U16,
    S32,
    U32,
    S64,
    Bool,
    Char,
    Enum
};

struct Type;
struct Field {
    std::string name;
    Type* type;
    int slot;
};

struct Type {
    TypeKind kind = TypeKind::Void;
    OrdKind ord = OrdKind::S32;
    int64_t lo = 0, hi = 0; // ordinal range; static array bounds
    std::string name;
    Type* elem = nullptr;               // arrays, sets (element/base type)
    Type* index = nullptr;              // static arrays
    std::vector<Field> fields;          // records
    std::vector<std::string> enumNames; // enumerations
    const ClassInfo* cls = nullptr;     // classes
    const BlockType* bt = nullptr;      // records, arrays, sets
    bool isSingle = false;              // Single: printed with 7 digits

    bool managed() const
    {
        switch (kind) {
        case TypeKind::String:
        case TypeKind::Record:
        case TypeKind::StaticArray:
        case TypeKind::DynArray:
        case TypeKind::OpenArray:
        case TypeKind::ArrayOfConst:
        case TypeKind::Set:
        case TypeKind::Class:
            return true;
        default:
            return false;
        }
    }
    bool isOrdinal() const { return kind == TypeKind::Ordinal; }
    bool isInteger() const { return kind == TypeKind::Ordinal && ord <= OrdKind::S64; }
    bool isBool() const { return kind == TypeKind::Ordinal && ord == OrdKind::Bool; }
    bool isChar() const { return kind == TypeKind::Ordinal && ord == OrdKind::Char; }
    bool isEnum() const { return kind == TypeKind::Ordinal && ord == OrdKind::Enum; }
    bool isReal() const { return kind == TypeKind::Real; }
    bool isString() const { return kind == TypeKind::String; }
    const Field* field(const std::string& lowerName) const;
};

std::string typeName(const Type* t);
std::string lower(std::string_view s);

struct ConstVal {
    int64_t i = 0;
    double d = 0;
    std::string s;
    std::array<uint64_t, 4> set {};
    std::vector<ConstVal> elems; // typed constants of array and record types
};

enum class ParamMode {
    Value,
    Const,
    Var,
    Out
};
struct Param {
    std::string name;
    Type* type;
    ParamMode mode;
    bool byRef() const { return mode == ParamMode::Var || mode == ParamMode::Out; }
};
struct Signature {
    std::string name;
    std::vector<Param> params;
    Type* result = nullptr; // null for procedures
};

// A routine implemented in C++. Built-ins take raw slots (result first, then
// the arguments); host routines go through NativeCall.
using FastNative = void (*)(VM&, Value* args);
struct NativeEntry {
    Signature sig;
    FastNative fast = nullptr;
    NativeFunction host;
    bool isMethod = false; // args[1] is Self
    bool isConstructor = false;
};

struct PropInfo {
    std::string name;
    Type* type = nullptr;
    std::vector<Param> index; // indexed properties
    const NativeEntry* getter = nullptr;
    const NativeEntry* setter = nullptr;
    bool isDefault = false;
};

struct ClassInfo {
    std::string name;
    const ClassInfo* parent = nullptr;
    Type* type = nullptr;
    std::unordered_map<std::string, std::vector<std::unique_ptr<NativeEntry>>> methods;
    std::unordered_map<std::string, std::unique_ptr<PropInfo>> props;
    std::unordered_map<std::string, std::unique_ptr<NativeEntry>> ctors;
    std::vector<std::unique_ptr<NativeEntry>> accessors; // property getters and setters
    const PropInfo* defaultProp = nullptr;

    bool inherits(const ClassInfo* other) const
    {
        for (const ClassInfo* c = this; c; c = c->parent)
            if (c == other)
                return true;
        return false;
    }
    const std::vector<std::unique_ptr<NativeEntry>>* findMethod(const std::string& lname) const;
    const PropInfo* findProp(const std::string& lname) const;
    const NativeEntry* findCtor(const std::string& lname) const;
    const PropInfo* findDefault() const;
};

// Owns types; looks up the predefined ones by name.
class TypePool {
public:
    Type* add(std::unique_ptr<Type> t);
    Type* make(TypeKind k, std::string name = {});
    BlockType* addBlockType(std::unique_ptr<BlockType> bt);
    // Fills t->bt for records, arrays and sets.
    void layout(Type* t);

private:
    std::deque<std::unique_ptr<Type>> types_;
    std::deque<std::unique_ptr<BlockType>> blocks_;
};

// The predefined types, shared by every program of an engine.
struct StdTypes {
    Type *integer, *cardinal, *int64, *byte, *shortint, *word, *smallint, *boolean, *chr;
    Type *real, *single, *datetime, *string, *nil, *arrayOfConst, *tobject;
    std::unordered_map<std::string, Type*> byName;
};

} // namespace pascal
