// SysUtils' Format (Format.h).

#include "pascal/rtl/Format.h"

#include "pascal/rtl/FloatText.h"
#include "pascal/rtl/RtlError.h"
#include "pascal/rtl/StrRoutines.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace pascal::rtl {

namespace {

// Precision limits of Free Pascal's float conversions for doubles.
constexpr int maxFloatDigits = 17;
constexpr int maxFixedDecimals = 18;
constexpr int defaultDecimals = 2;
// Widths beyond this are refused rather than allocating without bound.
constexpr int maxWidth = 65535;

class Formatter {
public:
    Formatter(const std::string& fmt, const std::vector<FormatArg>& args, size_t maxSize)
        : fmt_(fmt), args_(args), maxSize_(maxSize)
    {
    }

    std::string run()
    {
        std::string out;
        const size_t len = fmt_.size();
        while (pos_ < len) {
            const size_t start = pos_;
            while (pos_ < len && fmt_[pos_] != '%')
                ++pos_;
            out.append(fmt_, start, pos_ - start);
            // A lone '%' at the very end is dropped, as Free Pascal does.
            if (pos_ + 1 < len) {
                out += convertOne();
            }
            if (out.size() > maxSize_)
                throw std::length_error("Format: the result is too long");
            ++pos_;
        }
        return out;
    }

private:
    [[noreturn]] void invalidFormat() const { throw RtlError("Invalid format specifier : \"" + fmt_ + "\""); }
    [[noreturn]] void invalidArg() const { throw RtlError("Invalid argument index in format \"" + fmt_ + "\""); }

    char at(size_t i) const { return i < fmt_.size() ? fmt_[i] : '\0'; }

    // Digits, or '*' taking the next argument; empty when neither is there.
    std::optional<int64_t> readNumber()
    {
        const size_t start = pos_;
        while (pos_ < fmt_.size() && fmt_[pos_] >= '0' && fmt_[pos_] <= '9')
            ++pos_;
        if (pos_ >= fmt_.size())
            invalidFormat();
        if (fmt_[pos_] == '*') {
            if (pos_ > start || next_ >= args_.size())
                invalidFormat();
            const FormatArg& a = args_[next_++];
            if (a.kind != FormatArg::Kind::Integer && a.kind != FormatArg::Kind::Int64)
                invalidFormat();
            ++pos_;
            return a.i;
        }
        if (pos_ == start)
            return std::nullopt;
        if (pos_ - start > 9)
            return int64_t {maxWidth} + 1;
        return std::atoll(fmt_.substr(start, pos_ - start).c_str());
    }

    const FormatArg& takeArg(int index)
    {
        const size_t i = index >= 0 ? static_cast<size_t>(index) : next_;
        if (i >= args_.size())
            invalidArg();
        next_ = i + 1;
        return args_[i];
    }

    std::string convertOne()
    {
        ++pos_; // past '%'
        if (at(pos_) == '%')
            return "%";
        int index = -1;
        bool left = false;

        std::optional<int64_t> value = at(pos_) == ':' ? std::optional<int64_t>(0) : readNumber();
        if (at(pos_) == ':') {
            if (!value || *value < 0 || *value > maxWidth)
                invalidArg();
            index = static_cast<int>(*value);
            value.reset();
            ++pos_;
        }
        if (at(pos_) == '-') {
            left = true;
            ++pos_;
        }
        if (!value)
            value = readNumber();
        // A negative width from '*' counts by its size; a negative
        // precision means none.
        const int64_t w = value ? (*value < 0 ? -*value : *value) : 0;
        if (w > maxWidth)
            invalidFormat();
        const int width = static_cast<int>(w);
        int prec = -1;
        if (at(pos_) == '.') {
            ++pos_;
            const std::optional<int64_t> p = readNumber();
            const int64_t pv = p ? *p : 0;
            prec = pv < 0 ? -1 : static_cast<int>(pv > maxWidth ? maxWidth : pv);
        }

        const char conv = at(pos_);
        std::string text;
        switch (conv) {
        case 'd':
        case 'D':
            text = decimal(takeArg(index), prec, false);
            break;
        case 'u':
        case 'U':
            text = decimal(takeArg(index), prec, true);
            break;
        case 'x':
        case 'X':
            text = hex(takeArg(index), prec);
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'n':
        case 'N':
        case 'm':
        case 'M':
            text = real(takeArg(index), conv, prec);
            break;
        case 's':
        case 'S':
            text = str(takeArg(index), prec);
            break;
        case 'p':
        case 'P':
            text = pointer(takeArg(index));
            break;
        case '%':
            text = "%";
            break;
        default:
            invalidFormat();
        }
        if (width > static_cast<int>(text.size())) {
            const std::string pad(static_cast<size_t>(width) - text.size(), ' ');
            text = left ? text + pad : pad + text;
        }
        return text;
    }

    std::string decimal(const FormatArg& a, int prec, bool asUnsigned)
    {
        std::string digits;
        if (a.kind == FormatArg::Kind::Integer) {
            digits = asUnsigned ? std::to_string(static_cast<uint32_t>(a.i)) : std::to_string(a.i);
        } else if (a.kind == FormatArg::Kind::Int64) {
            digits = asUnsigned ? std::to_string(static_cast<uint64_t>(a.i)) : std::to_string(a.i);
        } else {
            invalidArg();
        }
        const bool negative = !digits.empty() && digits[0] == '-';
        const int have = static_cast<int>(digits.size()) - (negative ? 1 : 0);
        if (prec > have)
            digits.insert(negative ? 1 : 0, std::string(static_cast<size_t>(prec - have), '0'));
        return digits;
    }

    std::string hex(const FormatArg& a, int prec)
    {
        if (a.kind == FormatArg::Kind::Integer)
            return IntToHex(a.i, prec, 4);
        if (a.kind == FormatArg::Kind::Int64)
            return IntToHex(a.i, prec, 8);
        invalidArg();
    }

    std::string real(const FormatArg& a, char conv, int prec)
    {
        if (a.kind != FormatArg::Kind::Real && a.kind != FormatArg::Kind::Currency)
            invalidArg();
        const double v = a.r;
        switch (conv) {
        case 'e':
        case 'E': {
            int p = prec < 0 || prec > maxFloatDigits ? maxFloatDigits : prec;
            return FormatFloatExponent(v, p < 2 ? 2 : p, 3);
        }
        case 'g':
        case 'G': {
            int p = prec < 0 || prec > maxFloatDigits ? maxFloatDigits : prec;
            return FormatFloatGeneral(v, p < 2 ? 2 : p);
        }
        case 'f':
        case 'F':
            return FormatFloatFixed(v, decimalsFor(prec));
        case 'n':
        case 'N':
            return FormatFloatFixed(v, decimalsFor(prec), ',');
        default: {
            const std::string text = FormatFloatFixed(v, decimalsFor(prec), ',');
            return text + "$";
        }
        }
    }

    static int decimalsFor(int prec)
    {
        if (prec < 0)
            return defaultDecimals;
        return prec > maxFixedDecimals ? maxFixedDecimals : prec;
    }

    std::string str(const FormatArg& a, int prec)
    {
        std::string s;
        if (a.kind == FormatArg::Kind::String)
            s = a.s;
        else if (a.kind == FormatArg::Kind::Char)
            s = std::string(1, static_cast<char>(a.i));
        else
            invalidArg();
        if (prec >= 0 && static_cast<int>(s.size()) > prec)
            s.resize(static_cast<size_t>(prec));
        return s;
    }

    std::string pointer(const FormatArg& a)
    {
        if (a.kind != FormatArg::Kind::Pointer)
            invalidArg();
        return IntToHex(a.i, 16, 8);
    }

    const std::string& fmt_;
    const std::vector<FormatArg>& args_;
    size_t maxSize_;
    size_t pos_ = 0;
    size_t next_ = 0;
};

} // namespace

std::string Format(const std::string& fmt, const std::vector<FormatArg>& args, size_t maxSize)
{
    return Formatter(fmt, args, maxSize).run();
}

} // namespace pascal::rtl
