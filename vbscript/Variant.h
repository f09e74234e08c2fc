#pragma once

// The VBScript value: a Variant with the language's subtypes. Hosts see it in
// the arguments and results of their objects' members.

#include <cstdint>
#include <memory>
#include <new>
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

// A Variant is 48 bytes: its subtype, one word for a number, and one of a
// string, an object reference or an array reference, whichever the value
// holds. The string and references are read through str(), obj() and arr(),
// which give an empty string or a null reference when the value holds none.
struct Variant {
    VarType type = VarType::Empty;

private:
    enum class Held : uint8_t { None, String, Object, Array };
    Held held_ = Held::None; // beside the subtype, in the first word

public:
    union {
        int64_t i = 0; // Integer, Long, Byte, Boolean (-1/0), Currency (scaled by 10000); a String's half unit
        double d;      // Single, Double, Date
    };

    Variant() {}
    ~Variant()
    {
        if (held_ != Held::None)
            release();
    }
    // Copies and moves touch only what the value holds: a number is one word,
    // a string or reference is copied only when there is one.
    Variant(const Variant& o) : type(o.type), i(o.i)
    {
        if (o.held_ != Held::None)
            copyHeld(o);
    }
    Variant(Variant&& o) noexcept : type(o.type), i(o.i)
    {
        if (o.held_ != Held::None)
            moveHeld(o);
    }
    Variant& operator=(const Variant& o)
    {
        if (this == &o)
            return *this;
        if (held_ == Held::None && o.held_ == Held::None) {
            type = o.type;
            i = o.i;
        } else if (held_ == Held::String && o.held_ == Held::String) {
            // Into the room this string has.
            if (o.s_.size() > 256)
                noteAllocation(o.s_.size());
            s_ = o.s_;
            type = o.type;
            i = o.i;
        } else {
            Variant copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    Variant& operator=(Variant&& o) noexcept
    {
        if (this == &o)
            return *this;
        if (held_ == Held::None && o.held_ == Held::None) {
            type = o.type;
            i = o.i;
            return *this;
        }
        // Released after the assignment, as a reference may lead back to this Variant.
        Variant old;
        if (held_ != Held::None)
            old.moveHeld(*this);
        type = o.type;
        i = o.i;
        if (o.held_ != Held::None)
            moveHeld(o);
        return *this;
    }

    // What the value holds; an empty string or a null reference when it holds none.
    const std::string& str() const { return held_ == Held::String ? s_ : emptyString_; }
    const std::shared_ptr<Object>& obj() const { return held_ == Held::Object ? o_ : nullObject_; }
    const std::shared_ptr<Array>& arr() const { return held_ == Held::Array ? a_ : nullArray_; }
    // True when the value holds a string or reference; a String may hold none (its text is then empty).
    bool holds() const { return held_ != Held::None; }

    // The string to write into, made the one held (with what was there when
    // the value held a string already); the subtype is left as it is.
    std::string& ownStr()
    {
        if (held_ != Held::String)
            hold(Held::String);
        return s_;
    }
    std::shared_ptr<Object>& ownObj()
    {
        if (held_ != Held::Object)
            hold(Held::Object);
        return o_;
    }
    std::shared_ptr<Array>& ownArr()
    {
        if (held_ != Held::Array)
            hold(Held::Array);
        return a_;
    }
    // The reference held, moved out; null when there is none.
    std::shared_ptr<Object> takeObj() { return held_ == Held::Object ? std::move(o_) : nullptr; }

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

private:
    void copyHeld(const Variant& o);
    void moveHeld(Variant& o) noexcept;
    void hold(Held what);
    void release() noexcept;
    static const std::string emptyString_;
    static const std::shared_ptr<Object> nullObject_;
    static const std::shared_ptr<Array> nullArray_;

    union {
        std::string s_;
        std::shared_ptr<Object> o_;
        std::shared_ptr<Array> a_;
    };
};

static_assert(sizeof(Variant) == 48);

inline void Variant::copyHeld(const Variant& o)
{
    switch (o.held_) {
    case Held::String:
        if (o.s_.size() > 256)
            noteAllocation(o.s_.size());
        new (&s_) std::string(o.s_);
        break;
    case Held::Object:
        new (&o_) std::shared_ptr<Object>(o.o_);
        break;
    case Held::Array:
        new (&a_) std::shared_ptr<Array>(o.a_);
        break;
    case Held::None:
        break;
    }
    held_ = o.held_;
}

// Takes what o holds; o is left holding nothing. This Variant holds nothing before.
inline void Variant::moveHeld(Variant& o) noexcept
{
    switch (o.held_) {
    case Held::String:
        new (&s_) std::string(std::move(o.s_));
        break;
    case Held::Object:
        new (&o_) std::shared_ptr<Object>(std::move(o.o_));
        break;
    case Held::Array:
        new (&a_) std::shared_ptr<Array>(std::move(o.a_));
        break;
    case Held::None:
        break;
    }
    held_ = o.held_;
    o.release();
}

inline void Variant::release() noexcept
{
    const Held was = held_;
    held_ = Held::None;
    switch (was) {
    case Held::String:
        s_.~basic_string();
        break;
    case Held::Object:
        o_.~shared_ptr();
        break;
    case Held::Array:
        a_.~shared_ptr();
        break;
    case Held::None:
        break;
    }
}

inline void Variant::hold(Held what)
{
    // What was held goes after the new one is in place, as it may lead back here.
    Variant old;
    if (held_ != Held::None)
        old.moveHeld(*this);
    switch (what) {
    case Held::String:
        new (&s_) std::string();
        break;
    case Held::Object:
        new (&o_) std::shared_ptr<Object>();
        break;
    case Held::Array:
        new (&a_) std::shared_ptr<Array>();
        break;
    case Held::None:
        break;
    }
    held_ = what;
}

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
        v.i = i; // d shares the word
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
