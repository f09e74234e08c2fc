/*
 * Table-driven tests for the string runtime routines. They pin down edge behaviour: clamping of
 * index and count in Copy, Delete, Insert and Pos; trimming and case mapping; comparison results;
 * quoting and replacement; and integer and float conversion in both directions. Most tests loop
 * over a case array and stream the inputs on failure. The conversion tests also compare the exact
 * RtlError text for rejected input.
 */
#include "pascal/rtl/RtlError.h"
#include "pascal/rtl/StrRoutines.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>

using namespace pascal::rtl;

namespace {

// Shared by the Copy and Delete tables. index is 1-based and count is a character count; expected
// is the returned string for Copy and the remaining string for Delete.
struct CopyCase {
    const char* s;
    int64_t index;
    int64_t count;
    const char* expected;
};

// An index below 1 acts as 1 but count is not reduced ({-5, 10} still gives "hello"). An index
// past the length, or a count of 0 or less, gives "". A count running past the end stops at the
// end. The INT64_MAX cases require the end position to be found without overflowing index + count.
TEST(StrRoutines, CopyClampsIndexAndCount)
{
    const CopyCase cases[] = {
        {"hello", 1, 3, "hel"},
        {"hello", 0, 3, "hel"},
        {"hello", -1, 3, "hel"},
        {"hello", -5, 10, "hello"},
        {"hello", 2, -1, ""},
        {"hello", 5, 1, "o"},
        {"hello", 6, 1, ""},
        {"hello", 7, 1, ""},
        {"hello", 3, 100, "llo"},
        {"hello", 1, 0, ""},
        {"", 1, 1, ""},
        {"hello", 2, INT_MAX, "ello"},
        {"hello", -INT_MAX, INT_MAX, "hello"},
        {"hello", 0, 1, "h"},
        {"hello", 0, 0, ""},
        {"hello", INT64_MAX, INT64_MAX, ""},
        {"hello", 2, INT64_MAX, "ello"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Copy(c.s, c.index, c.count), c.expected) << c.s << ' ' << c.index << ' ' << c.count;
}

// Unlike Copy, an index below 1 or above the length deletes nothing, and so does a count of 0 or
// less. A count past the end deletes to the end: index 2 with count 100 leaves "h".
TEST(StrRoutines, DeleteIgnoresOutOfRangeIndex)
{
    const CopyCase cases[] = {
        {"hello", 1, 2, "llo"},   {"hello", 0, 2, "hello"},  {"hello", -1, 2, "hello"},  {"hello", 5, 2, "hell"},
        {"hello", 6, 1, "hello"}, {"hello", 2, -1, "hello"}, {"hello", 2, 100, "h"},     {"hello", 3, 0, "hello"},
        {"", 1, 1, ""},           {"hello", 0, 10, "hello"}, {"hello", 2, INT_MAX, "h"}, {"hello", 2, INT64_MAX, "h"},
    };
    for (const auto& c : cases) {
        std::string s = c.s;
        Delete(s, c.index, c.count);
        EXPECT_EQ(s, c.expected) << c.s << ' ' << c.index << ' ' << c.count;
    }
}

// A position of 1 or less prepends, and a position past the length appends. Position 5 in "hello"
// inserts before the fifth character, giving "hellXYo".
TEST(StrRoutines, InsertClampsPosition)
{
    struct Case {
        const char* src;
        const char* s;
        int64_t index;
        const char* expected;
    };
    const Case cases[] = {
        {"XY", "hello", 1, "XYhello"},
        {"XY", "hello", 0, "XYhello"},
        {"XY", "hello", -3, "XYhello"},
        {"XY", "hello", 5, "hellXYo"},
        {"XY", "hello", 6, "helloXY"},
        {"XY", "hello", 7, "helloXY"},
        {"XY", "hello", 100, "helloXY"},
        {"", "hello", 2, "hello"},
        {"XY", "", 1, "XY"},
        {"XY", "", 5, "XY"},
    };
    for (const auto& c : cases) {
        std::string s = c.s;
        Insert(c.src, s, c.index);
        EXPECT_EQ(s, c.expected) << c.src << ' ' << c.s << ' ' << c.index;
    }
}

TEST(StrRoutines, PosWithEmptyStringsAndOffsets)
{
    struct Case {
        const char* sub;
        const char* s;
        int64_t offset;
        int64_t expected;
    };
    // The result is a 1-based absolute position, or 0. An empty sub never matches, even in an
    // empty string. An offset below 1 or past the length gives 0 instead of being clamped. An
    // offset inside the string only skips earlier matches: "a" in "abcabc" from 2 gives 4.
    const Case cases[] = {
        {"", "abc", 1, 0},     {"a", "", 1, 0},        {"", "", 1, 0},        {"b", "abc", 1, 2},
        {"abc", "abc", 1, 1},  {"abcd", "abc", 1, 0},  {"c", "abcabc", 1, 3}, {"a", "abcabc", 2, 4},
        {"a", "abcabc", 0, 0}, {"a", "abcabc", -1, 0}, {"a", "abcabc", 7, 0}, {"c", "abcabc", 6, 6},
        {"a", "abcabc", 4, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pos(c.sub, c.s, c.offset), c.expected) << c.sub << " in " << c.s << " from " << c.offset;
}

TEST(StrRoutines, TrimAndCase)
{
    // The string is built with length 10 so the leading #0 is kept; Trim must remove it along with
    // tab, CR, LF and 0x1F, and so every byte up to 0x20 at either end.
    EXPECT_EQ(Trim(std::string("\0\t a b \n\r\x1f", 10)), "a b");
    EXPECT_EQ(TrimLeft("  x  "), "x  ");
    EXPECT_EQ(TrimRight("  x  "), "  x");
    // Bytes above 0x7F are not blank for Trim.
    EXPECT_EQ(Trim("\xa0x\xa0"), "\xa0x\xa0");
    EXPECT_EQ(Trim(""), "");
    // UpperCase and LowerCase change only ASCII letters, and multibyte sequences pass through byte
    // for byte.
    EXPECT_EQ(UpperCase("abc xyz \xc3\xa4"), "ABC XYZ \xc3\xa4");
    EXPECT_EQ(LowerCase("ABC XYZ \xc3\x84"), "abc xyz \xc3\x84");
    EXPECT_EQ(StringOfChar('x', 3), "xxx");
    EXPECT_EQ(StringOfChar('x', 0), "");
    // A negative count gives an empty string, the same as zero.
    EXPECT_EQ(StringOfChar('x', -2), "");
}

// Free Pascal without a wide-string manager maps single bytes and so breaks
// UTF-8 text; these map whole characters instead.
TEST(StrRoutines, AnsiCaseMapsUtf8Letters)
{
    // Each space-separated sequence in the input maps to the sequence at the same place in the
    // expected text, compared as whole byte strings.
    EXPECT_EQ(AnsiUpperCase("abc \xc3\xa4\xc3\xb6\xc3\xbc \xc3\x9f \xc3\xa9 \xd1\x8f \xcf\x89 \xc3\xbf \xc5\x82"),
              "ABC \xc3\x84\xc3\x96\xc3\x9c \xc3\x9f \xc3\x89 \xd0\xaf \xce\xa9 \xc5\xb8 \xc5\x81");
    EXPECT_EQ(AnsiLowerCase("ABC \xc3\x84\xc3\x96\xc3\x9c \xc3\x89 \xd0\xaf \xce\xa9 \xc5\xb8 \xc5\x81 \xd0\x81"),
              "abc \xc3\xa4\xc3\xb6\xc3\xbc \xc3\xa9 \xd1\x8f \xcf\x89 \xc3\xbf \xc5\x82 \xd1\x91");
    // Stray continuation and lead bytes pass through unchanged.
    EXPECT_EQ(AnsiUpperCase("a\xa4z\xc3"), "A\xa4Z\xc3");
    EXPECT_EQ(AnsiLowerCase("\xc3\x84\xe2\x82\xac"), "\xc3\xa4\xe2\x82\xac");
}

TEST(StrRoutines, CompareResults)
{
    struct Case {
        const char* a;
        const char* b;
        int str;
        int text;
    };
    // CompareStr gives the byte difference at the first mismatch, for example 'a' - 'A' = 32 and
    // 0xC8 - 'a' = 103. When one string is a prefix of the other it gives only -1 or 1: "abcde" vs
    // "ab" is 1, not 3. CompareText first folds ASCII letters to upper case, so '_' vs 'a' is 95 -
    // 65 = 30 and flips sign against CompareStr. Bytes above 0x7F are not folded: 0xE4 vs 0xC4
    // stays 32.
    const Case cases[] = {
        {"abc", "abd", -1, -1},  {"abd", "abc", 1, 1},   {"ab", "abc", -1, -1}, {"abc", "ab", 1, 1},
        {"", "", 0, 0},          {"a", "A", 32, 0},      {"abcde", "ab", 1, 1}, {"a", "abcde", -1, -1},
        {"\xc8", "a", 103, 135}, {"_", "a", -2, 30},     {"[", "a", -6, 26},    {"\xe4", "\xc4", 32, 32},
        {"", "x", -1, -1},       {"ABC", "abc", -32, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareStr(c.a, c.b), c.str) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareText(c.a, c.b), c.text) << c.a << " vs " << c.b;
    }
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("a", "b"));
    EXPECT_FALSE(SameText("a", "ab"));
}

TEST(StrRoutines, QuotedStrAndStringReplace)
{
    // Each quote character inside is doubled and the whole is wrapped; the optional second
    // argument picks the quote character.
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(QuotedStr("x\"y", '"'), "\"x\"\"y\"");

    struct Case {
        const char* s;
        const char* from;
        const char* to;
        unsigned flags;
        const char* expected;
    };
    // Without rfReplaceAll only the first match is replaced, and an empty search text changes
    // nothing. Scanning resumes after each replaced match, so "aaa" with "aa" gives "ba". Inserted
    // text is not scanned again, so replacing "a" with "aa" in "aaaa" ends at eight a's.
    const Case cases[] = {
        {"aXbXc", "X", "--", 0, "a--bXc"},
        {"aXbXc", "X", "--", rfReplaceAll, "a--b--c"},
        {"axbXc", "X", "-", rfReplaceAll | rfIgnoreCase, "a-b-c"},
        {"abc", "", "-", rfReplaceAll, "abc"},
        {"aaa", "aa", "b", rfReplaceAll, "ba"},
        {"", "a", "b", rfReplaceAll, ""},
        {"abc", "abc", "", 0, ""},
        {"xAx", "a", "Q", rfIgnoreCase, "xQx"},
        {"aaaa", "a", "aa", rfReplaceAll, "aaaaaaaa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected) << c.s;
}

TEST(StrRoutines, IntToStrAndIntToHex)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(IntToStr(INT64_MAX), "9223372036854775807");
    // INT64_MIN must print although its magnitude does not fit in int64_t.
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");

    struct Case {
        int64_t v;
        int digits;
        int size;
        const char* expected;
    };
    // Fields are value, minimum digits and byte size. Non-negative values print in the fewest hex
    // digits and are left-padded with zeros to digits; digits of 0 or less means no padding, and
    // padding may exceed the size's width. Negative values print as two's complement in 8 digits
    // for sizes 1, 2 and 4, and in 16 for size 8. For example -255 at size 4 gives FFFFFF01, and
    // -1 with 10 digits gives "00FFFFFFFF".
    const Case cases[] = {
        {-1, 1, 1, "FFFFFFFF"},
        {-1, 1, 2, "FFFFFFFF"},
        {-1, 1, 4, "FFFFFFFF"},
        {-1, 1, 8, "FFFFFFFFFFFFFFFF"},
        {255, 1, 1, "FF"},
        {65535, 1, 2, "FFFF"},
        {0xFFFFFFFF, 1, 4, "FFFFFFFF"},
        {255, 0, 4, "FF"},
        {255, 4, 4, "00FF"},
        {255, 20, 4, "000000000000000000FF"},
        {0, 0, 4, "0"},
        {0, 3, 4, "000"},
        {-2, 2, 4, "FFFFFFFE"},
        {-1, 20, 8, "0000FFFFFFFFFFFFFFFF"},
        {-1, 10, 4, "00FFFFFFFF"},
        {-255, -1, 4, "FFFFFF01"},
        {INT64_MAX, 1, 8, "7FFFFFFFFFFFFFFF"},
        {0x100000000, 1, 8, "100000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntToHex(c.v, c.digits, c.size), c.expected) << c.v << ' ' << c.digits << ' ' << c.size;
}

// nullopt: the conversion fails with the text "<s>" is an invalid integer.
struct IntCase {
    // The expected StrToInt result; nullopt means it must be rejected.
    const char* s;
    // The expected StrToInt64 result, with the same meaning.
    std::optional<int64_t> i32;
    std::optional<int64_t> i64;
};

TEST(StrRoutines, StrToIntSyntaxAndLimits)
{
    const auto bad = std::nullopt;
    // Leading spaces and tabs are skipped, but a trailing space, a leading '\n' or '\r', and a
    // sign after a base prefix are rejected. Hex values wrap to the target width while decimals
    // are range-checked. So "$80000000" is INT32_MIN for StrToInt, but decimal "2147483648" is
    // rejected. Negation also wraps: "-$FFFFFFFF" reads FFFFFFFF as -1 in 32 bits and negates it
    // to 1, and in 64 bits it gives -4294967295.
    const IntCase cases[] = {
        {"0", 0, 0},
        {"12", 12, 12},
        {" 12", 12, 12},
        {"12 ", bad, bad},
        {"-12", -12, -12},
        {"+12", 12, 12},
        {"$1F", 31, 31},
        {"$1f", 31, 31},
        {"-$1F", -31, -31},
        {"0x1F", 31, 31},
        {"0X1f", 31, 31},
        {"x1F", 31, 31},
        {"&17", 15, 15},
        {"%101", 5, 5},
        {"$", bad, bad},
        {"", bad, bad},
        {"  ", bad, bad},
        {"abc", bad, bad},
        {"1a", bad, bad},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"$7FFFFFFF", 2147483647, 2147483647},
        {"$80000000", INT32_MIN, 2147483648},
        {"$FFFFFFFF", -1, 4294967295},
        {"-$FFFFFFFF", 1, -4294967295},
        {"9223372036854775807", bad, INT64_MAX},
        {"9223372036854775808", bad, bad},
        {"-9223372036854775808", bad, INT64_MIN},
        {"-9223372036854775809", bad, bad},
        {"$FFFFFFFFFFFFFFFF", bad, -1},
        {"$8000000000000000", bad, INT64_MIN},
        {"-$8000000000000001", bad, INT64_MAX},
        {"$10000000000000000", bad, bad},
        {"18446744073709551615", bad, bad},
        {"#12", bad, bad},
        {"1e3", bad, bad},
        {"1.0", bad, bad},
        {"- 1", bad, bad},
        {"--1", bad, bad},
        {"+-5", bad, bad},
        {"\t5", 5, 5},
        {"\n5", bad, bad},
        {"\r5", bad, bad},
        {"007", 7, 7},
        {"1_000", bad, bad},
        {" +5", 5, 5},
        {"$-1", bad, bad},
        {"-0", 0, 0},
        {"0b101", bad, bad},
        {"%", bad, bad},
        {"&8", bad, bad},
        {"%12", bad, bad},
        {"$G", bad, bad},
        {"0x", bad, bad},
        {"-", bad, bad},
        {"-0x10", -16, -16},
        {"X", bad, bad},
        // Delphi refuses these; Free Pascal 3.2.2 silently wraps them to 32 bits.
        {"2147483648", bad, 2147483648},
        {"-2147483649", bad, -2147483649},
        {"$100000000", bad, 4294967296},
        {"4294967296", bad, 4294967296},
    };
    for (const auto& c : cases) {
        if (c.i32) {
            // On rejection StrToInt must throw RtlError whose text quotes the input; ADD_FAILURE
            // records the case if it returns instead.
            EXPECT_EQ(StrToInt(c.s), *c.i32) << c.s;
        } else {
            try {
                StrToInt(c.s);
                ADD_FAILURE() << "StrToInt accepted " << c.s;
            } catch (const RtlError& e) {
                EXPECT_EQ(std::string(e.what()), "\"" + std::string(c.s) + "\" is an invalid integer");
            }
        }
        if (c.i64)
            EXPECT_EQ(StrToInt64(c.s), *c.i64) << c.s;
        else
            EXPECT_THROW(StrToInt64(c.s), RtlError) << c.s;
        // The Def variants must return the fallback exactly when the throwing variant would reject
        // the text.
        EXPECT_EQ(StrToIntDef(c.s, -7), c.i32 ? *c.i32 : -7) << c.s;
        EXPECT_EQ(StrToInt64Def(c.s, 9), c.i64 ? *c.i64 : 9) << c.s;
    }
    // Text after a #0 is ignored, as Val does.
    EXPECT_EQ(StrToInt(std::string("12\0x", 4)), 12);
    // The literal is split so that "\0" and "5" do not merge into the single octal escape "\05".
    EXPECT_THROW(StrToInt(std::string("\0"
                                      "5",
                                      2)),
                 RtlError);
}

TEST(StrRoutines, StrToFloatSyntax)
{
    struct Case {
        const char* s;
        std::optional<double> v;
    };
    // Unlike StrToInt, a trailing space is accepted here. Only '.' is a decimal separator, and hex
    // prefixes are rejected.
    const Case cases[] = {
        {"1.5", 1.5},
        {" 1.5", 1.5},
        {"1.5 ", 1.5},
        {"1,5", std::nullopt},
        {"1e3", 1000},
        {"1E+3", 1000},
        {"-2.5e-3", -0.0025},
        {".5", 0.5},
        {"5.", 5},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1e", std::nullopt},
        {"$10", std::nullopt},
        {"+.5e1", 5},
        {"0x10", std::nullopt},
        {"\t1", 1},
        {"1.2.3", std::nullopt},
        // Val's leniency: no mantissa digit reads as 0, a bare exponent sign is fine.
        {".", 0},
        {"e5", 0},
        {"-.", 0},
        {".e1", 0},
        {"-e5", 0},
        {"e+", 0},
        {" . ", 0},
        {"1.e5", 1e5},
        {"1e+", 1},
        {"1e-", 1},
        {"1.5e+", 1.5},
        {"5.e+", 5},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {".e", std::nullopt},
        {"e", std::nullopt},
        {"1e", std::nullopt},
        {"+e", std::nullopt},
        {"..", std::nullopt},
        {"1e5.5", std::nullopt},
        {"ee", std::nullopt},
        {"5.e", std::nullopt},
        {"1e+5x", std::nullopt},
        {"1x", std::nullopt},
        {"1 e3", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.v) {
            EXPECT_EQ(StrToFloat(c.s), *c.v) << c.s;
        } else {
            try {
                StrToFloat(c.s);
                ADD_FAILURE() << "StrToFloat accepted " << c.s;
            } catch (const RtlError& e) {
                // The same check as for integers, with the suffix "is an invalid float".
                EXPECT_EQ(std::string(e.what()), "\"" + std::string(c.s) + "\" is an invalid float");
            }
        }
    }
    EXPECT_EQ(StrToFloat(std::string("12\0", 3)), 12);
    // "inf" and "nan" are read in any letter case and with a sign, but the longer word "Infinity"
    // is rejected.
    EXPECT_TRUE(std::isinf(StrToFloat("inf")));
    EXPECT_LT(StrToFloat("-inf"), 0);
    EXPECT_TRUE(std::isnan(StrToFloat("nan")));
    EXPECT_TRUE(std::isnan(StrToFloat("-NaN")));
    EXPECT_TRUE(std::isinf(StrToFloat("INF")));
    EXPECT_THROW(StrToFloat("Infinity"), RtlError);
}

TEST(StrRoutines, FloatToStrGeneralFormat)
{
    struct Case {
        double v;
        const char* expected;
    };
    // The general format uses 15 significant digits, rounded half away from zero, with trailing
    // zeros dropped. Plain notation is used when the rounded value has a decimal exponent from -5
    // to 14, and E notation otherwise, with no '+' and no leading exponent zeros. Rounding can
    // move a value across the limit: 999999999999999.5 rounds to 16 digits and prints "1E15".
    // Negative zero prints "0", and the special values print as "+Inf", "-Inf" and "Nan".
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {1e15, "1E15"},
        {1e16, "1E16"},
        {-0.5, "-0.5"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345678.0, "1.23456789012346E17"},
        {1e-5, "0.00001"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {1.5e-10, "1.5E-10"},
        {1e100, "1E100"},
        {1e-100, "1E-100"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {5e-324, "4.94065645841247E-324"},
        {12345.678, "12345.678"},
        {100, "100"},
        {1e14, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        {9999999999999999.0, "1E16"},
        {99999999999999.9, "99999999999999.9"},
        {999999999999999.9, "1E15"},
        {0.00001234, "0.00001234"},
        {2.5, "2.5"},
        {0.125, "0.125"},
        {1.23456789012345678, "1.23456789012346"},
        {123456789012345.6, "123456789012346"},
        {1234567890123456.7, "1.23456789012346E15"},
        {-1e20, "-1E20"},
        {1e21, "1E21"},
        {1.5e300, "1.5E300"},
        {-1.5e-300, "-1.5E-300"},
        {0.1 + 0.2, "0.3"},
        {1.0000000000000002, "1"},
        {1e-7, "1E-7"},
        {123e-7, "0.0000123"},
        {1e-310, "9.99999999999997E-311"},
        {999999999999999.4, "999999999999999"},
        {999999999999999.5, "1E15"},
        {1.005, "1.005"},
        {2.675, "2.675"},
        {1e22, "1E22"},
        {3e10, "30000000000"},
        {314.15926535897932, "314.159265358979"},
        {1e-6, "1E-6"},
        {9.99e-6, "9.99E-6"},
        {0.000009999999999999999, "0.00001"},
        {1.5e-5, "0.000015"},
        // Exact halves at the 16th digit round away from zero.
        {1000000000000005.0, "1.00000000000001E15"},
        {1000000000000015.0, "1.00000000000002E15"},
        {1000000000000025.0, "1.00000000000003E15"},
        {-1000000000000005.0, "-1.00000000000001E15"},
        {HUGE_VAL, "+Inf"},
        {-HUGE_VAL, "-Inf"},
        {NAN, "Nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.v), c.expected) << c.v;
    // The second argument sets the number of significant digits; 0.1f widened to double shows its
    // binary error at 10 digits.
    EXPECT_EQ(FloatToStr(0.1f, 10), "0.1000000015");
    EXPECT_EQ(FloatToStr(1.0f / 3, 10), "0.3333333433");
}

} // namespace
