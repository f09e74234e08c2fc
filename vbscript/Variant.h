#pragma once

// The VBScript value: a Variant with the language's subtypes. Hosts see it in
// the arguments and results of their objects' members.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vbscript {

class Object;
struct Array;

// The running script is about to allocate this many bytes: its memory limit
// and a stop request are looked at every few MiB (Engine::setMemoryLimit).
void noteAllocation(size_t bytes);

// VarType numbers as the language reports them.
enum class VarType : uint16_t {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Boolean = 11,
    Byte = 17,
    Array = 8204, // vbArray + vbVariant
};

struct Variant {
    VarType type = VarType::Empty;
    int64_t i = 0;             // Integer, Long, Byte, Boolean (-1/0), Currency (scaled by 10000)
    double d = 0;              // Single, Double, Date
    std::string s;             // String
    std::shared_ptr<Object> o; // Object (null = Nothing)
    std::shared_ptr<Array> a;  // Array

    Variant() = default;
    ~Variant() = default;
    // Copies and moves touch only what the subtype uses: numbers are copied as
    // two words, a string or reference only when there is one.
    Variant(const Variant& o) : type(o.type), i(o.i), d(o.d)
    {
        if (type == VarType::String) {
            if (o.s.size() > 256)
                noteAllocation(o.s.size());
            s = o.s;
        } else if (o.o || o.a) {
            this->o = o.o;
            a = o.a;
        }
    }
    Variant(Variant&& o) noexcept : type(o.type), i(o.i), d(o.d)
    {
        if (type == VarType::String)
            s = std::move(o.s);
        else if (o.o || o.a) {
            this->o = std::move(o.o);
            a = std::move(o.a);
        }
    }
    Variant& operator=(const Variant& o)
    {
        if (this != &o) {
            Variant copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    Variant& operator=(Variant&& o) noexcept
    {
        if (this == &o)
            return *this;
        type = o.type;
        i = o.i;
        d = o.d;
        if (type == VarType::String)
            s = std::move(o.s);
        else if (!s.empty())
            s.clear();
        // Released after the assignment, as a reference may lead back to this Variant.
        std::shared_ptr<Object> oldObject;
        std::shared_ptr<Array> oldArray;
        if (o.o || this->o) {
            oldObject = std::move(this->o);
            this->o = std::move(o.o);
        }
        if (o.a || a) {
            oldArray = std::move(a);
            a = std::move(o.a);
        }
        return *this;
    }

    static Variant null();
    static Variant boolean(bool v);
    static Variant integer(int64_t v); // Integer, Long or Double by size
    static Variant longValue(int64_t v);
    static Variant number(double v);
    static Variant date(double v);
    static Variant string(std::string v);
    static Variant object(std::shared_ptr<Object> v);
    static Variant nothing() { return object(nullptr); }
    static Variant array(std::vector<Variant> items); // zero-based, one dimension

    bool isEmpty() const { return type == VarType::Empty; }
    bool isNull() const { return type == VarType::Null; }
    bool isObject() const { return type == VarType::Object; }
    bool isArray() const { return type == VarType::Array; }
    bool isString() const { return type == VarType::String; }
    bool isNumeric() const; // a numeric subtype (Boolean and Date count)

    // Conversions as the language does them; they raise the language's errors.
    std::string toString() const;
    double toDouble() const;
    int64_t toLong() const; // rounded half to even, range of Long
    bool toBool() const;
};

// An element of an array held as numbers: Empty, Integer, Long, Boolean (in i) or Double (in d).
struct ArrayNumber {
    VarType type = VarType::Empty;
    union {
        int64_t i = 0;
        double d;
    };
    // The element as a Variant of its subtype.
    Variant value() const
    {
        Variant v;
        v.type = type;
        if (type == VarType::Double)
            v.d = d;
        else
            v.i = i;
        return v;
    }
};

// An array of one or more dimensions, stored in column-major order as the language does.
// An array made by Dim or ReDim holds its elements as 16-byte numbers until
// anything else is stored or an element is asked for as a Variant; from then
// on, for good, as Variants.
struct Array {
    std::vector<int> lower;
    std::vector<int> upper;
    bool fixed = false; // declared with bounds: ReDim refuses it
    bool bytes = false; // a host's Byte array (responseBody, Stream.Read): the byte functions read its bytes
    int locks = 0;      // an element is passed by reference
    std::vector<Variant>& items() const
    {
        if (numbers_)
            spill();
        return items_;
    }
    // The elements held as numbers; null when held as Variants.
    ArrayNumber* numbers() const { return numbers_ ? numberItems_.data() : nullptr; }
    // n Empty elements, held as numbers, in the bounds already set.
    void makeNumbers(size_t n);
    // The elements of an array of one dimension held as numbers, with its
    // lower bound; null for any other array.
    [[gnu::always_inline]] ArrayNumber* flatNumbers(int64_t& lowerBound, size_t& n) const
    {
        if (!flat_)
            return nullptr;
        lowerBound = lower0_;
        n = numberItems_.size();
        return numberItems_.data();
    }
    size_t count() const { return numbers_ ? numberItems_.size() : items_.size(); }
    // n elements in the bounds already set, the first ones kept (ReDim
    // Preserve of the last dimension, in place); new ones are Empty.
    void resize(size_t n);
    int dims() const { return int(upper.size()); }

private:
    void spill() const; // the numbers into Variants
    mutable std::vector<Variant> items_;
    mutable std::vector<ArrayNumber> numberItems_;
    mutable bool numbers_ = false;
    mutable bool flat_ = false; // held as numbers, in one dimension as makeNumbers found the bounds
    int32_t lower0_ = 0;
};

} // namespace vbscript
