// The system scope: standard types, constants, intrinsics and the routines
// of System and SysUtils, declared by their Pascal texts.

#include "pascal/src/StdLib.h"

#include "pascal/rtl/DateTime.h"
#include "pascal/rtl/Format.h"
#include "pascal/rtl/RtlError.h"
#include "pascal/rtl/StrRoutines.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace pascal {

namespace {

// Makes an ordinal type of kind k with the inclusive range lo to hi.
Type* ordType(TypePool& pool, const char* name, OrdKind k, int64_t lo, int64_t hi)
{
    Type* t = pool.make(TypeKind::Ordinal, name);
    t->ord = k;
    t->lo = lo;
    t->hi = hi;
    return t;
}

void addType(Scope& s, const char* name, Type* t)
{
    Symbol sym {Symbol::Kind::Type};
    sym.type = t;
    // Keys are lowercase, so lookups ignore case, and a later entry replaces an earlier one.
    s[lower(name)] = sym;
}

void addConst(Scope& s, const char* name, Type* t, int64_t v)
{
    Symbol sym {Symbol::Kind::Const};
    sym.type = t;
    sym.cv.i = v;
    s[lower(name)] = sym;
}

void addIntrinsic(Scope& s, const char* name, Intrinsic which)
{
    Symbol sym {Symbol::Kind::Intrinsic};
    sym.intrinsic = which;
    s[lower(name)] = sym;
}

// sv gives a view of a string value and str a std::string copy of it.
std::string_view sv(const Value& v)
{
    return strView(v.p);
}
std::string str(const Value& v)
{
    return toStd(v.p);
}

// Conversion failures are EConvertError in scripts.

template <class F> auto convertErrors(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const rtl::RtlError& e) {
        // Turns a runtime library error into EConvertError and keeps its message.
        throw ScriptRaise(ErrClass::Convert, e.what());
    }
}

// A result of a size the arguments choose is checked against the memory
// limit before it is built.
[[noreturn]] void overLimit()
{
    // A set limit gives HeapLimitError, and otherwise bad_alloc.
    if (const HeapAccount* a = currentHeapAccount; a && a->limit > 0)
        throw HeapLimitError(a->limit);
    throw std::bad_alloc();
}
// Used before building results whose size comes straight from a script argument, such as the count
// given to StringOfChar.
void checkRoom(int64_t bytes)
{
    if (bytes > heapRoom())
        overLimit();
}
template <class F> auto limitedSize(F&& f) -> decltype(f(size_t(0)))
{
    try {
        // The builder's size cap is the heap room, held to at most 2^40 bytes. A length_error from
        // the builder is reported as the limit error.
        return f(size_t(std::min<int64_t>(heapRoom(), int64_t(1) << 40)));
    } catch (const std::length_error&) {
        overLimit();
    }
}

// One generator with a fixed seed serves the whole process, so Random gives the same sequence on
// every run until Randomize is called.
std::mt19937_64& rng()
{
    static std::mt19937_64 r(0x5eed);
    return r;
}

// --- System
void biCopy(VM&, Value* a)
{
    // These fast natives read arguments from a[1] onward and write the result to a[0]. Var
    // parameters arrive as references.
    setResultStr(a[0], rtl::Copy(sv(a[1]), a[2].i, a[3].i));
}
void biDelete(VM&, Value* a)
{
    // Edits a copy and stores it back through the var reference.
    std::string s = str(*a[1].ref);
    rtl::Delete(s, a[2].i, a[3].i);
    setResultStr(*a[1].ref, s);
}
void biInsert(VM&, Value* a)
{
    std::string s = str(*a[2].ref);
    rtl::Insert(sv(a[1]), s, a[3].i);
    setResultStr(*a[2].ref, s);
}
void biPos(VM&, Value* a)
{
    a[0].i = rtl::Pos(sv(a[1]), sv(a[2]));
}
void biPosEx(VM&, Value* a)
{
    a[0].i = rtl::Pos(sv(a[1]), sv(a[2]), a[3].i);
}
void biAbsI(VM&, Value* a)
{
    // Negating through unsigned arithmetic avoids signed overflow, and Abs of the smallest Int64
    // returns that same value.
    a[0].i = a[1].i < 0 ? int64_t(0ULL - uint64_t(a[1].i)) : a[1].i;
}
void biAbsR(VM&, Value* a)
{
    a[0].d = std::fabs(a[1].d);
}
void biSqrI(VM&, Value* a)
{
    // Multiplying as uint64 wraps modulo 2^64 instead of overflowing a signed value.
    a[0].i = int64_t(uint64_t(a[1].i) * uint64_t(a[1].i));
}
void biSqrR(VM&, Value* a)
{
    a[0].d = a[1].d * a[1].d;
}
void biSqrt(VM&, Value* a)
{
    if (a[1].d < 0)
        throw ScriptRaise(ErrClass::Exception, "Invalid floating point operation");
    a[0].d = std::sqrt(a[1].d);
}
void checkIntRange(double d)
{
    // Accepts values from -2^63 up to but not including 2^63. NaN fails both comparisons and
    // raises too.
    if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18))
        throw ScriptRaise(ErrClass::Exception, "Invalid floating point operation");
}
void biRound(VM&, Value* a)
{
    // nearbyint follows the current rounding mode, by default to nearest even, so 2.5 gives 2 and
    // 3.5 gives 4.
    double r = std::nearbyint(a[1].d);
    checkIntRange(r);
    a[0].i = int64_t(r);
}
void biTrunc(VM&, Value* a)
{
    double r = std::trunc(a[1].d);
    checkIntRange(r);
    a[0].i = int64_t(r);
}
void biInt(VM&, Value* a)
{
    a[0].d = std::trunc(a[1].d);
}
void biFrac(VM&, Value* a)
{
    a[0].d = a[1].d - std::trunc(a[1].d);
}
void biRandomI(VM&, Value* a)
{
    int64_t n = a[1].i;
    // A range of zero or below returns 0 instead of dividing by it.
    if (n <= 0) {
        a[0].i = 0;
        return;
    }
    a[0].i = int64_t(rng()() % uint64_t(n));
}
void biRandomR(VM&, Value* a)
{
    // The top 53 bits scaled by 2^-53 give a value in [0, 1).
    a[0].d = double(rng()() >> 11) * (1.0 / 9007199254740992.0);
}
void biRandomize(VM&, Value*)
{
    // Reseeds the shared generator from a nondeterministic device.
    rng().seed(std::random_device {}());
}
void biSin(VM&, Value* a)
{
    a[0].d = std::sin(a[1].d);
}
void biCos(VM&, Value* a)
{
    a[0].d = std::cos(a[1].d);
}
void biArcTan(VM&, Value* a)
{
    a[0].d = std::atan(a[1].d);
}
void biExp(VM&, Value* a)
{
    a[0].d = std::exp(a[1].d);
}
void biLn(VM&, Value* a)
{
    // Zero and negative arguments raise, as Sqrt does for negatives.
    if (a[1].d <= 0)
        throw ScriptRaise(ErrClass::Exception, "Invalid floating point operation");
    a[0].d = std::log(a[1].d);
}
void biPi(VM&, Value* a)
{
    a[0].d = 3.14159265358979323846;
}
void biUpCase(VM&, Value* a)
{
    // Changes ASCII letters only, and every other code passes through.
    a[0].i = (a[1].i >= 'a' && a[1].i <= 'z') ? a[1].i - 32 : a[1].i;
}

// --- SysUtils
void biIntToStr(VM&, Value* a)
{
    setResultStr(a[0], rtl::IntToStr(a[1].i));
}
void biStrToInt(VM&, Value* a)
{
    a[0].i = convertErrors([&] { return rtl::StrToInt(sv(a[1])); });
}
void biStrToInt64(VM&, Value* a)
{
    a[0].i = convertErrors([&] { return rtl::StrToInt64(sv(a[1])); });
}
void biStrToIntDef(VM&, Value* a)
{
    // Bad input gives the default, so no conversion error is raised.
    a[0].i = rtl::StrToIntDef(sv(a[1]), int32_t(a[2].i));
}
void biIntToHex32(VM&, Value* a)
{
    // The digit count is checked against heap room before the string is built.
    checkRoom(a[2].i);
    setResultStr(a[0], rtl::IntToHex(a[1].i, int(a[2].i), 4));
}
void biIntToHex64(VM&, Value* a)
{
    checkRoom(a[2].i);
    setResultStr(a[0], rtl::IntToHex(a[1].i, int(a[2].i), 8));
}
void biFloatToStr(VM&, Value* a)
{
    setResultStr(a[0], rtl::FloatToStr(a[1].d));
}
void biStrToFloat(VM&, Value* a)
{
    a[0].d = convertErrors([&] { return rtl::StrToFloat(sv(a[1])); });
}
void biUpperCase(VM&, Value* a)
{
    setResultStr(a[0], rtl::UpperCase(sv(a[1])));
}
void biLowerCase(VM&, Value* a)
{
    setResultStr(a[0], rtl::LowerCase(sv(a[1])));
}
void biAnsiUpperCase(VM&, Value* a)
{
    setResultStr(a[0], rtl::AnsiUpperCase(sv(a[1])));
}
void biAnsiLowerCase(VM&, Value* a)
{
    setResultStr(a[0], rtl::AnsiLowerCase(sv(a[1])));
}
void biTrim(VM&, Value* a)
{
    setResultStr(a[0], rtl::Trim(sv(a[1])));
}
void biTrimLeft(VM&, Value* a)
{
    setResultStr(a[0], rtl::TrimLeft(sv(a[1])));
}
void biTrimRight(VM&, Value* a)
{
    setResultStr(a[0], rtl::TrimRight(sv(a[1])));
}
void biCompareStr(VM&, Value* a)
{
    a[0].i = rtl::CompareStr(sv(a[1]), sv(a[2]));
}
void biCompareText(VM&, Value* a)
{
    a[0].i = rtl::CompareText(sv(a[1]), sv(a[2]));
}
void biSameText(VM&, Value* a)
{
    a[0].i = rtl::SameText(sv(a[1]), sv(a[2]));
}
void biQuotedStr(VM&, Value* a)
{
    setResultStr(a[0], rtl::QuotedStr(sv(a[1])));
}
void biStringOfChar(VM&, Value* a)
{
    checkRoom(a[2].i);
    setResultStr(a[0], rtl::StringOfChar(char(a[1].i), a[2].i));
}
void biStringReplace(VM&, Value* a)
{
    // Set members 0 and 1 correspond to rfReplaceAll and rfIgnoreCase, as registered in
    // registerStdTypes.
    unsigned flags = 0;
    if (setHas(a[4].p, 0))
        flags |= rtl::rfReplaceAll;
    if (setHas(a[4].p, 1))
        flags |= rtl::rfIgnoreCase;
    setResultStr(a[0],
                 limitedSize([&](size_t max) { return rtl::StringReplace(sv(a[1]), sv(a[2]), sv(a[3]), flags, max); }));
}
void biFormat(VM&, Value* a)
{
    std::vector<rtl::FormatArg> args;
    // The array of const arrives as a block of pairs, a kind tag and then a value. Tags 0 to 5 are
    // integer, Int64, real, string, char and boolean, and any other tag is a pointer.
    if (auto* b = static_cast<Block*>(a[2].p)) {
        // The k + 1 bound skips a last pair that has no value.
        for (int64_t k = 0; k + 1 < b->count; k += 2) {
            const Value& v = b->v()[k + 1];
            switch (b->v()[k].i) {
            case 0:
                // Integer arguments are cut to 32 bits.
                args.push_back(rtl::FormatArg::integer(int32_t(v.i)));
                break;
            case 1:
                args.push_back(rtl::FormatArg::int64(v.i));
                break;
            case 2:
                args.push_back(rtl::FormatArg::real(v.d));
                break;
            case 3:
                args.push_back(rtl::FormatArg::string(str(v)));
                break;
            case 4:
                args.push_back(rtl::FormatArg::character(char(v.i)));
                break;
            case 5:
                args.push_back(rtl::FormatArg::boolean(v.i != 0));
                break;
            default:
                args.push_back(rtl::FormatArg::pointer(uint64_t(reinterpret_cast<uintptr_t>(v.p))));
                break;
            }
        }
    }
    // A format error becomes EConvertError, and an oversized result becomes the memory-limit
    // error.
    setResultStr(a[0], limitedSize([&](size_t max) {
                     return convertErrors([&] { return rtl::Format(str(a[1]), args, max); });
                 }));
}
void biNow(VM&, Value* a)
{
    a[0].d = rtl::Now();
}
void biDate(VM&, Value* a)
{
    a[0].d = rtl::Date();
}
void biTime(VM&, Value* a)
{
    a[0].d = rtl::Time();
}
void biDateToStr(VM&, Value* a)
{
    setResultStr(a[0], rtl::DateToStr(a[1].d));
}
void biTimeToStr(VM&, Value* a)
{
    setResultStr(a[0], rtl::TimeToStr(a[1].d));
}
void biDateTimeToStr(VM&, Value* a)
{
    setResultStr(a[0], rtl::DateTimeToStr(a[1].d));
}
void biStrToDate(VM&, Value* a)
{
    a[0].d = convertErrors([&] { return rtl::StrToDate(sv(a[1])); });
}
void biStrToTime(VM&, Value* a)
{
    a[0].d = convertErrors([&] { return rtl::StrToTime(sv(a[1])); });
}
void biFormatDateTime(VM&, Value* a)
{
    setResultStr(a[0], convertErrors([&] { return rtl::FormatDateTime(sv(a[1]), a[2].d); }));
}
void biEncodeDate(VM&, Value* a)
{
    a[0].d = convertErrors([&] { return rtl::EncodeDate(int(a[1].i), int(a[2].i), int(a[3].i)); });
}
void biEncodeTime(VM&, Value* a)
{
    a[0].d = convertErrors([&] { return rtl::EncodeTime(int(a[1].i), int(a[2].i), int(a[3].i), int(a[4].i)); });
}
void biDecodeDate(VM&, Value* a)
{
    int y, m, d;
    rtl::DecodeDate(a[1].d, y, m, d);
    // The decoded parts are written through the var references.
    a[2].ref->i = y;
    a[3].ref->i = m;
    a[4].ref->i = d;
}
void biDecodeTime(VM&, Value* a)
{
    int h, n, s, ms;
    rtl::DecodeTime(a[1].d, h, n, s, ms);
    a[2].ref->i = h;
    a[3].ref->i = n;
    a[4].ref->i = s;
    a[5].ref->i = ms;
}
void biDayOfWeek(VM&, Value* a)
{
    a[0].i = rtl::DayOfWeek(a[1].d);
}
void biIncDay(VM&, Value* a)
{
    a[0].d = rtl::IncDay(a[1].d, a[2].i);
}
void biIncDay1(VM&, Value* a)
{
    // The one-argument IncDay adds a single day.
    a[0].d = rtl::IncDay(a[1].d, 1);
}
void biDaysBetween(VM&, Value* a)
{
    a[0].i = rtl::DaysBetween(a[1].d, a[2].d);
}
void biIsLeapYear(VM&, Value* a)
{
    a[0].i = rtl::IsLeapYear(int(a[1].i));
}
void biBoolToStr(VM&, Value* a)
{
    // With UseBoolStrs the text is True or False, otherwise -1 or 0.
    setResultStr(a[0], a[1].i ? (a[2].i ? "True" : "-1") : (a[2].i ? "False" : "0"));
}

// Pairs a Pascal declaration with the native that carries it out.
struct Decl {
    const char* text;
    FastNative fn;
};

// Entries that share a name become overloads, kept in the order listed here.
const Decl kRoutines[] = {
    {"procedure Delete(var S: string; Index, Count: Int64);", biDelete},
    {"procedure Insert(const Source: string; var S: string; Index: Int64);", biInsert},
    {"function Pos(const SubStr, S: string): Integer;", biPos},
    {"function PosEx(const SubStr, S: string; Offset: Int64): Integer;", biPosEx},
    {"function Abs(X: Int64): Int64;", biAbsI},
    {"function Abs(X: Double): Double;", biAbsR},
    {"function Sqr(X: Int64): Int64;", biSqrI},
    {"function Sqr(X: Double): Double;", biSqrR},
    {"function Sqrt(X: Double): Double;", biSqrt},
    {"function Round(X: Double): Int64;", biRound},
    {"function Trunc(X: Double): Int64;", biTrunc},
    {"function Int(X: Double): Double;", biInt},
    {"function Frac(X: Double): Double;", biFrac},
    {"function Random(Range: Int64): Integer;", biRandomI},
    {"function Random: Double;", biRandomR},
    {"procedure Randomize;", biRandomize},
    {"function Sin(X: Double): Double;", biSin},
    {"function Cos(X: Double): Double;", biCos},
    {"function ArcTan(X: Double): Double;", biArcTan},
    {"function Exp(X: Double): Double;", biExp},
    {"function Ln(X: Double): Double;", biLn},
    {"function Pi: Double;", biPi},
    {"function UpCase(C: Char): Char;", biUpCase},
    {"function IntToStr(Value: Int64): string;", biIntToStr},
    {"function StrToInt(const S: string): Integer;", biStrToInt},
    {"function StrToInt64(const S: string): Int64;", biStrToInt64},
    {"function StrToIntDef(const S: string; Default: Integer): Integer;", biStrToIntDef},
    {"function IntToHex(Value: Integer; Digits: Integer): string;", biIntToHex32},
    {"function IntToHex(Value: Int64; Digits: Integer): string;", biIntToHex64},
    {"function FloatToStr(Value: Double): string;", biFloatToStr},
    {"function StrToFloat(const S: string): Double;", biStrToFloat},
    {"function UpperCase(const S: string): string;", biUpperCase},
    {"function LowerCase(const S: string): string;", biLowerCase},
    {"function AnsiUpperCase(const S: string): string;", biAnsiUpperCase},
    {"function AnsiLowerCase(const S: string): string;", biAnsiLowerCase},
    {"function Trim(const S: string): string;", biTrim},
    {"function TrimLeft(const S: string): string;", biTrimLeft},
    {"function TrimRight(const S: string): string;", biTrimRight},
    {"function CompareStr(const S1, S2: string): Integer;", biCompareStr},
    {"function CompareText(const S1, S2: string): Integer;", biCompareText},
    {"function SameText(const S1, S2: string): Boolean;", biSameText},
    {"function QuotedStr(const S: string): string;", biQuotedStr},
    {"function StringOfChar(C: Char; Count: Int64): string;", biStringOfChar},
    {"function StringReplace(const S, OldPattern, NewPattern: string; Flags: TReplaceFlags): string;", biStringReplace},
    {"function Format(const Fmt: string; const Args: array of const): string;", biFormat},
    {"function Now: TDateTime;", biNow},
    {"function Date: TDateTime;", biDate},
    {"function Time: TDateTime;", biTime},
    {"function DateToStr(const DateTime: TDateTime): string;", biDateToStr},
    {"function TimeToStr(const DateTime: TDateTime): string;", biTimeToStr},
    {"function DateTimeToStr(const DateTime: TDateTime): string;", biDateTimeToStr},
    {"function StrToDate(const S: string): TDateTime;", biStrToDate},
    {"function StrToTime(const S: string): TDateTime;", biStrToTime},
    {"function FormatDateTime(const Format: string; DateTime: TDateTime): string;", biFormatDateTime},
    {"function EncodeDate(Year, Month, Day: Word): TDateTime;", biEncodeDate},
    {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;", biEncodeTime},
    {"procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);", biDecodeDate},
    {"procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);", biDecodeTime},
    {"function DayOfWeek(const DateTime: TDateTime): Integer;", biDayOfWeek},
    {"function IncDay(const AValue: TDateTime; const ANumberOfDays: Integer): TDateTime;", biIncDay},
    {"function IncDay(const AValue: TDateTime): TDateTime;", biIncDay1},
    {"function DaysBetween(const ANow, AThen: TDateTime): Integer;", biDaysBetween},
    {"function IsLeapYear(Year: Word): Boolean;", biIsLeapYear},
    {"function BoolToStr(B: Boolean; UseBoolStrs: Boolean): string;", biBoolToStr},
};

} // namespace

// Aliases share one Type object, so LongInt is the same type as Integer and Real the same as
// Double.
void registerStdTypes(Scope& s, TypePool& pool, StdTypes& t)
{
    t.integer = ordType(pool, "Integer", OrdKind::S32, INT32_MIN, INT32_MAX);
    t.cardinal = ordType(pool, "Cardinal", OrdKind::U32, 0, UINT32_MAX);
    t.int64 = ordType(pool, "Int64", OrdKind::S64, INT64_MIN, INT64_MAX);
    t.byte = ordType(pool, "Byte", OrdKind::U8, 0, 255);
    t.shortint = ordType(pool, "ShortInt", OrdKind::S8, -128, 127);
    t.word = ordType(pool, "Word", OrdKind::U16, 0, 65535);
    t.smallint = ordType(pool, "SmallInt", OrdKind::S16, -32768, 32767);
    // Boolean is an ordinal from 0 to 1 that carries enum names.
    t.boolean = ordType(pool, "Boolean", OrdKind::Bool, 0, 1);
    t.boolean->enumNames = {"False", "True"};
    t.chr = ordType(pool, "Char", OrdKind::Char, 0, 255);
    t.real = pool.make(TypeKind::Real, "Double");
    t.single = pool.make(TypeKind::Real, "Single");
    t.single->isSingle = true;
    // TDateTime is a Real type of its own, separate from Double.
    t.datetime = pool.make(TypeKind::Real, "TDateTime");
    t.string = pool.make(TypeKind::String, "string");
    t.nil = pool.make(TypeKind::Nil, "nil");
    t.arrayOfConst = pool.make(TypeKind::ArrayOfConst, "array of const");
    addType(s, "Integer", t.integer);
    addType(s, "LongInt", t.integer);
    addType(s, "Cardinal", t.cardinal);
    addType(s, "LongWord", t.cardinal);
    addType(s, "DWord", t.cardinal);
    addType(s, "Int64", t.int64);
    addType(s, "Byte", t.byte);
    addType(s, "ShortInt", t.shortint);
    addType(s, "Word", t.word);
    addType(s, "SmallInt", t.smallint);
    addType(s, "Boolean", t.boolean);
    addType(s, "Char", t.chr);
    addType(s, "AnsiChar", t.chr);
    addType(s, "WideChar", t.chr);
    addType(s, "Double", t.real);
    addType(s, "Real", t.real);
    addType(s, "Extended", t.real);
    addType(s, "Currency", t.real);
    addType(s, "Single", t.single);
    addType(s, "TDateTime", t.datetime);
    addType(s, "AnsiString", t.string);
    addType(s, "WideString", t.string);
    addType(s, "UnicodeString", t.string);
    addType(s, "ShortString", t.string);
    addConst(s, "True", t.boolean, 1);
    addConst(s, "False", t.boolean, 0);
    addConst(s, "MaxInt", t.integer, INT32_MAX);
    addConst(s, "MaxLongInt", t.integer, INT32_MAX);
    // StringReplace flags
    Type* flag = pool.make(TypeKind::Ordinal, "TReplaceFlag");
    flag->ord = OrdKind::Enum;
    flag->lo = 0;
    flag->hi = 1;
    flag->enumNames = {"rfReplaceAll", "rfIgnoreCase"};
    addType(s, "TReplaceFlag", flag);
    addConst(s, "rfReplaceAll", flag, 0);
    addConst(s, "rfIgnoreCase", flag, 1);
    Type* flags = pool.make(TypeKind::Set, "TReplaceFlags");
    flags->elem = flag;
    flags->bt = &kSetType;
    addType(s, "TReplaceFlags", flags);

    // Intrinsics carry only an enum tag, with no native attached.
    addIntrinsic(s, "Copy", Intrinsic::Copy);
    addIntrinsic(s, "Length", Intrinsic::Length);
    addIntrinsic(s, "SetLength", Intrinsic::SetLength);
    addIntrinsic(s, "Inc", Intrinsic::Inc);
    addIntrinsic(s, "Dec", Intrinsic::Dec);
    addIntrinsic(s, "Ord", Intrinsic::Ord);
    addIntrinsic(s, "Chr", Intrinsic::Chr);
    addIntrinsic(s, "Succ", Intrinsic::Succ);
    addIntrinsic(s, "Pred", Intrinsic::Pred);
    addIntrinsic(s, "Low", Intrinsic::Low);
    addIntrinsic(s, "High", Intrinsic::High);
    addIntrinsic(s, "Odd", Intrinsic::Odd);
    addIntrinsic(s, "Exit", Intrinsic::Exit);
    addIntrinsic(s, "Break", Intrinsic::Break);
    addIntrinsic(s, "Continue", Intrinsic::Continue);
    addIntrinsic(s, "Assigned", Intrinsic::Assigned);
    addIntrinsic(s, "Include", Intrinsic::Include);
    addIntrinsic(s, "Exclude", Intrinsic::Exclude);
    addIntrinsic(s, "SizeOf", Intrinsic::SizeOf);
    addIntrinsic(s, "GetExceptionMessage", Intrinsic::GetExceptionMessage);
}

// Clamps start to [0, n] and count to what remains after start. With n = 5, start 3 and count 10,
// elements 3 and 4 are copied.
void arrayCopy(VM&, Value* a)
{
    auto* src = static_cast<Block*>(a[1].p);
    int64_t n = src ? src->count : 0;
    int64_t start = a[2].i, count = a[3].i;
    if (start < 0)
        start = 0;
    if (start > n)
        start = n;
    if (count > n - start)
        count = n - start;
    // The old result is released only after the new array is built.
    RcObj* old = a[0].p;
    a[0].p = nullptr;
    // A count of zero or less leaves the result as a null pointer.
    if (count > 0) {
        Value tmp;
        tmp.p = nullptr;
        setBlockLength(&tmp, src->bt, count);
        auto* dst = static_cast<Block*>(tmp.p);
        for (int64_t k = 0; k < count; ++k) {
            Value& v = dst->v()[k];
            // For managed elements, whatever the new slot holds is released before the copy, and
            // the copied value then gains a reference, since both arrays own it.
            if (src->bt->elemManaged)
                decRef(v.p);
            v = src->v()[start + k];
            if (src->bt->elemManaged)
                incRef(v.p);
        }
        a[0].p = dst;
    }
    decRef(old);
}

void registerStdRoutines(Scope& s, const OuterScopes& outer, std::vector<std::unique_ptr<NativeEntry>>& owned)
{
    {
        auto e = std::make_unique<NativeEntry>();
        e->sig = Compiler::parseDeclaration("function Copy(const S: string; Index, Count: Int64): string;", outer);
        e->fast = biCopy;
        Symbol sym {Symbol::Kind::Natives};
        sym.natives.push_back(e.get());
        // Stored under a separate key rather than "copy", so the Copy intrinsic keeps its own
        // symbol.
        s["\x01copy"] = sym;
        owned.push_back(std::move(e));
    }
    for (const Decl& d : kRoutines) {
        auto e = std::make_unique<NativeEntry>();
        e->sig = Compiler::parseDeclaration(d.text, outer);
        e->fast = d.fn;
        // Indexing creates or reuses the symbol, so overloads append to one natives list. sym.type
        // ends up as the result type of the last overload listed.
        Symbol& sym = s[lower(e->sig.name)];
        sym.kind = Symbol::Kind::Natives;
        sym.natives.push_back(e.get());
        sym.type = e->sig.result;
        owned.push_back(std::move(e));
    }
}

} // namespace pascal
