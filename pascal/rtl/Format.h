#pragma once

// Format(fmt, args) as in SysUtils: %d %u %x %e %f %g %n %m %s %p and %%,
// with index ("%1:s"), '-' left-justify, width, precision and '*'.

#include <cstdint>
#include <string>
#include <vector>

namespace pascal::rtl {

// One element of an "array of const".
struct FormatArg {
    enum class Kind {
        Integer,
        Int64,
        Real,
        Currency,
        String,
        Char,
        Boolean,
        Pointer
    };

    Kind kind = Kind::Integer;
    int64_t i = 0;  // Integer, Int64, Char (byte), Boolean (0/1), Pointer (address)
    double r = 0.0; // Real, Currency
    std::string s;  // String

    static FormatArg integer(int32_t v) { return {Kind::Integer, v, 0.0, {}}; }
    static FormatArg int64(int64_t v) { return {Kind::Int64, v, 0.0, {}}; }
    static FormatArg real(double v) { return {Kind::Real, 0, v, {}}; }
    static FormatArg currency(double v) { return {Kind::Currency, 0, v, {}}; }
    static FormatArg string(std::string v) { return {Kind::String, 0, 0.0, std::move(v)}; }
    static FormatArg character(char c) { return {Kind::Char, static_cast<unsigned char>(c), 0.0, {}}; }
    static FormatArg boolean(bool b) { return {Kind::Boolean, b ? 1 : 0, 0.0, {}}; }
    static FormatArg pointer(uint64_t p) { return {Kind::Pointer, static_cast<int64_t>(p), 0.0, {}}; }
};

// Throws RtlError on a bad format, a missing argument or an argument of the
// wrong kind for its conversion.
// A result longer than maxSize throws std::length_error.
std::string Format(const std::string& fmt, const std::vector<FormatArg>& args, size_t maxSize = SIZE_MAX);

} // namespace pascal::rtl
