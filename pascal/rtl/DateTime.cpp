// TDateTime routines (DateTime.h).

#include "pascal/rtl/DateTime.h"

#include "pascal/rtl/RtlError.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>

namespace pascal::rtl {

namespace {

// One day in milliseconds; the fraction of a TDateTime times this value gives the time of day in
// milliseconds.
constexpr double msecsPerDay = 86400000.0;
constexpr int64_t dateDelta = 693594; // days from 0001-01-01 to 1899-12-30
constexpr double maxDateTime = 2958465.99999999;

// The month must already be within 1..12, because it indexes the table directly; TryEncodeDate
// checks the range before it calls this.
int daysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Milliseconds into the day, rounded; negative values count from their
// day's start just as positive ones do.
uint32_t timeOfDayMs(TDateTime dt)
{
    // Example: -1.25 gives -108000000, which rounds away from zero to -108000000; its absolute
    // value modulo one day is 21600000, or 06:00, as the header requires.
    double d = dt * msecsPerDay;
    d += d < 0 ? -0.5 : 0.5;
    const double t = std::trunc(d);
    const double a = std::fabs(t);
    return static_cast<uint32_t>(std::fmod(a, msecsPerDay));
}

struct Parts {
    int year = 0, month = 0, day = 0, dayOfWeek = 0;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// Decodes every field once, so the formatter can read any of them while it walks the format.
Parts decode(TDateTime dt)
{
    Parts p;
    DecodeDate(dt, p.year, p.month, p.day);
    DecodeTime(dt, p.hour, p.minute, p.second, p.msec);
    p.dayOfWeek = DayOfWeek(dt);
    return p;
}

// `at` must not exceed s.size(), or the unsigned subtraction wraps; every caller passes an index
// inside the string.
bool startsWithNoCase(std::string_view s, size_t at, std::string_view prefix)
{
    if (s.size() - at < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(s[at + i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// ASCII-only upper-casing, so the result does not depend on the C locale, unlike std::toupper.
char upcase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// The FormatDateTime engine: one pass over the format, nested at most one
// level for the tokens that expand to another format (c, t, tt, ddddd, ...).
class DateFormatter {
public:
    DateFormatter(TDateTime dt, const FormatSettings& fs) : fs_(fs), p_(decode(dt)) { }

    std::string run(std::string_view format)
    {
        // An empty format behaves like "c": the short date, plus the long time when the time is
        // not midnight.
        store(format.empty() ? std::string_view("C") : format, 0, false);
        return out_;
    }

private:
    void number(int value, int digits)
    {
        std::string s = std::to_string(value);
        if (static_cast<int>(s.size()) < digits)
            s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
        out_ += s;
    }

    // Text inside single or double quotes is skipped, so a quoted "am/pm" does not turn on the
    // 12-hour clock; an unclosed quote hides the rest of the string.
    static bool hasTwelveHourClock(std::string_view f)
    {
        for (size_t i = 0; i < f.size(); ++i) {
            const char c = f[i];
            if (c == '\'' || c == '"') {
                ++i;
                while (i < f.size() && f[i] != c)
                    ++i;
            } else if ((c == 'a' || c == 'A') && (startsWithNoCase(f, i, "A/P") || startsWithNoCase(f, i, "AMPM") ||
                                                  startsWithNoCase(f, i, "AM/PM"))) {
                return true;
            }
        }
        return false;
    }

    void store(std::string_view f, int nesting, bool timeFlag)
    {
        // Expanded formats are written at nesting 1 and may not expand again, so a c, t or ddddd
        // inside a settings format writes nothing.
        if (nesting > 1)
            return;
        // Decided separately for each string, so hours inside an expanded t follow the markers of
        // that expanded format, not those of the outer format.
        const bool clock12 = hasTwelveHourClock(f);
        // Only field tokens update this, and ':' and '/' do not, so in "hh:mm" the mm follows an H
        // and is printed as minutes.
        char lastToken = ' ';
        size_t cur = 0;
        while (cur < f.size()) {
            const char token = upcase(f[cur]);
            size_t count = 1;
            switch (token) {
            case '\'':
            case '"': {
                size_t end = cur + 1;
                while (end < f.size() && f[end] != f[cur])
                    ++end;
                // An unclosed quote copies the rest of the format; count then moves cur one past
                // the end, which ends the loop.
                out_.append(f.substr(cur + 1, end - cur - 1));
                count = end + 1 - cur;
                break;
            }
            case 'A':
                // AMPM is tested before AM/PM because both begin with the same two letters; AMPM
                // prints the settings' strings.
                if (startsWithNoCase(f, cur, "AMPM")) {
                    count = 4;
                    out_ += p_.hour < 12 ? fs_.timeAMString : fs_.timePMString;
                } else if (startsWithNoCase(f, cur, "AM/PM")) {
                    count = 5;
                    // Copies "AM" or "PM" as it is spelt in the format, so "am/pm" at 15:00 writes
                    // "pm"; A/P likewise writes its first or third character.
                    out_.append(f.substr(p_.hour < 12 ? cur : cur + 3, 2));
                } else if (startsWithNoCase(f, cur, "A/P")) {
                    count = 3;
                    out_ += f[p_.hour < 12 ? cur : cur + 2];
                } else {
                    throw RtlError("Illegal character in format string");
                }
                break;
            case '/':
                out_ += fs_.dateSeparator;
                break;
            case ':':
                out_ += fs_.timeSeparator;
                break;
            case ' ':
            case 'C':
            case 'D':
            case 'H':
            case 'M':
            case 'N':
            case 'S':
            case 'T':
            case 'Y':
            case 'Z':
            case 'F': {
                size_t end = cur + 1;
                // A run of one letter, in any case, is a single field, so "yyyy" reaches field()
                // with count 4.
                while (end < f.size() && upcase(f[end]) == token)
                    ++end;
                count = end - cur;
                field(token, static_cast<int>(count), f.substr(cur, count), nesting, timeFlag, clock12, lastToken);
                lastToken = token;
                break;
            }
            default:
                out_ += token;
                break;
            }
            cur += count;
        }
    }

    void field(char token, int count, std::string_view text, int nesting, bool timeFlag, bool clock12, char lastToken)
    {
        switch (token) {
        case ' ':
            out_.append(text);
            break;
        case 'Y':
            // Three or more y's give the four-digit year and one or two give the last two digits,
            // e.g. 2024 as "24".
            if (count > 2)
                number(p_.year, 4);
            else
                number(p_.year % 100, 2);
            break;
        case 'M':
            // M is read as minutes after an H or anywhere inside an expanded time format;
            // otherwise m and mm give the month number, mmm the short name and longer runs the
            // long name.
            if (lastToken == 'H' || timeFlag) {
                number(p_.minute, count == 1 ? 0 : 2);
            } else if (count <= 2) {
                number(p_.month, count == 1 ? 0 : 2);
            } else if (p_.month >= 1) {
                out_ += count == 3 ? fs_.shortMonthNames[static_cast<size_t>(p_.month - 1)]
                                   : fs_.longMonthNames[static_cast<size_t>(p_.month - 1)];
            }
            break;
        case 'D':
            switch (count) {
            case 1:
                number(p_.day, 0);
                break;
            case 2:
                number(p_.day, 2);
                break;
            case 3:
                // DayOfWeek always returns 1..7, so these indexes stay inside the seven names.
                out_ += fs_.shortDayNames[static_cast<size_t>(p_.dayOfWeek - 1)];
                break;
            case 4:
                out_ += fs_.longDayNames[static_cast<size_t>(p_.dayOfWeek - 1)];
                break;
            case 5:
                // ddddd expands to the short date format and six or more d's to the long date
                // format.
                store(fs_.shortDateFormat, nesting + 1, false);
                break;
            default:
                store(fs_.longDateFormat, nesting + 1, false);
                break;
            }
            break;
        case 'H': {
            int h = p_.hour;
            if (clock12) {
                // On the 12-hour clock 0 shows as 12 and 13 as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            number(h, count == 1 ? 0 : 2);
            break;
        }
        case 'N':
            number(p_.minute, count == 1 ? 0 : 2);
            break;
        case 'S':
            number(p_.second, count == 1 ? 0 : 2);
            break;
        case 'Z':
            // Both zz and zzz pad the milliseconds to three digits.
            number(p_.msec, count == 1 ? 0 : 3);
            break;
        case 'T':
            // t gives the short time and tt or longer the long time; timeFlag makes any m inside
            // them print minutes.
            store(count == 1 ? fs_.shortTimeFormat : fs_.longTimeFormat, nesting + 1, true);
            break;
        case 'C':
            store(fs_.shortDateFormat, nesting + 1, false);
            // Milliseconds are ignored here, so 12:00:00.500 AM counts as midnight and writes only
            // the date.
            if (p_.hour != 0 || p_.minute != 0 || p_.second != 0) {
                out_ += ' ';
                store(fs_.longTimeFormat, nesting + 1, true);
            }
            break;
        case 'F':
            store(fs_.shortDateFormat, nesting + 1, false);
            out_ += ' ';
            store(fs_.longTimeFormat, nesting + 1, true);
            break;
        default:
            break;
        }
    }

    const FormatSettings& fs_;
    Parts p_;
    std::string out_;
};

int currentYearAndMonth(int& month)
{
    const std::time_t t = std::time(nullptr);
    std::tm tm {};
    // POSIX localtime_r fills tm with the local calendar date for the current time.
    localtime_r(&t, &tm);
    month = tm.tm_mon + 1;
    return tm.tm_year + 1900;
}

// "\"text\" rest": the input in double quotes, then the complaint.
std::string quoted(std::string_view text, std::string_view rest)
{
    std::string out;
    out.reserve(text.size() + rest.size() + 2);
    out += '"';
    out += text;
    out += '"';
    out += rest;
    return out;
}

// Trailing blanks as Free Pascal's date reader drops them.
std::string_view trimDateTail(std::string_view s)
{
    // Only the end of the text is trimmed; leading spaces are skipped by the parsing loop unless
    // the date separator is itself a space.
    while (!s.empty()) {
        const char c = s.back();
        if (c == ' ' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r')
            s.remove_suffix(1);
        else
            break;
    }
    return s;
}

} // namespace

const FormatSettings& DefaultFormatSettings()
{
    // A function-local static is built once, on first use, and the language makes that
    // initialisation thread-safe.
    static const FormatSettings settings;
    return settings;
}

bool IsLeapYear(int year)
{
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    // Parameters are 16-bit words in Pascal: negative values wrap.
    const int y = static_cast<uint16_t>(year);
    const int m = static_cast<uint16_t>(month);
    const int d = static_cast<uint16_t>(day);
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return false;
    int64_t yy = y;
    int64_t mm = m;
    // The count starts the year in March, so a leap day falls at the end of the counted year.
    if (mm > 2) {
        mm -= 3;
    } else {
        mm += 9;
        --yy;
    }
    const int64_t c = yy / 100;
    const int64_t ya = yy - 100 * c;
    const int64_t days = (146097 * c) / 4 + (1461 * ya) / 4 + (153 * mm + 2) / 5 + d;
    // Example: 1899-12-30 becomes yy 1899 and mm 9, then 657436 + 36159 + 275 + 30 = 693900, so
    // subtracting 693900 gives day 0.
    out = static_cast<double>(days - 693900);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime dt = 0;
    if (!TryEncodeDate(year, month, day, dt)) {
        // The message shows the wrapped 16-bit values, so a year of -1 is reported as 65535.
        throw RtlError(std::to_string(static_cast<uint16_t>(year)) + "-" +
                       std::to_string(static_cast<uint16_t>(month)) + "-" + std::to_string(static_cast<uint16_t>(day)) +
                       " is not a valid date specification");
    }
    return dt;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out)
{
    const uint32_t h = static_cast<uint16_t>(hour);
    const uint32_t n = static_cast<uint16_t>(minute);
    const uint32_t s = static_cast<uint16_t>(second);
    const uint32_t z = static_cast<uint16_t>(msec);
    if (h >= 24 || n >= 60 || s >= 60 || z >= 1000)
        return false;
    // Example: 6:00:00.000 is 21600000 ms, or 0.25 of a day; the largest sum, 86399999, still fits
    // in 32 bits.
    out = static_cast<double>(h * 3600000u + n * 60000u + s * 1000u + z) / msecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime dt = 0;
    if (!TryEncodeTime(hour, minute, second, msec, dt)) {
        throw RtlError(std::to_string(static_cast<uint16_t>(hour)) + ":" +
                       std::to_string(static_cast<uint16_t>(minute)) + ":" +
                       std::to_string(static_cast<uint16_t>(second)) + "." +
                       std::to_string(static_cast<uint16_t>(msec)) + " is not a valid time specification");
    }
    return dt;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day)
{
    // Written as a negated comparison so that NaN also yields 0-0-0, as does anything at or before
    // 0001-01-01.
    if (!(dt > -static_cast<double>(dateDelta))) {
        year = month = day = 0;
        return;
    }
    // Round to the millisecond first, so 23:59:59.9996 belongs to the next day.
    dt += (dt > 0 ? 1.0 : -1.0) / (msecsPerDay * 2);
    if (dt > maxDateTime)
        dt = maxDateTime;
    // Reverses the encoding: for dt 0, j is 2775599, which gives ly 18, j 99, ld 305 and lm 9, and
    // the final step turns these into 1899-12-30.
    uint32_t j = static_cast<uint32_t>(((static_cast<int64_t>(std::trunc(dt)) + 693900) << 2) - 1);
    uint32_t ly = j / 146097;
    j -= 146097 * ly;
    uint32_t ld = j >> 2;
    j = ((ld << 2) + 3) / 1461;
    ld = ((ld << 2) + 7 - 1461 * j) >> 2;
    uint32_t lm = (5 * ld - 3) / 153;
    ld = (5 * ld + 2 - 153 * lm) / 5;
    ly = 100 * ly + j;
    // Months are counted from March, so lm 10 and 11 are January and February of the next year.
    if (lm < 10) {
        lm += 3;
    } else {
        lm -= 9;
        ++ly;
    }
    year = static_cast<int>(ly);
    month = static_cast<int>(lm);
    day = static_cast<int>(ld);
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec)
{
    // Rounds to the nearest millisecond the same way DecodeDate does, so 23:59:59.9996 decodes as
    // 00:00:00.000 of the next day.
    uint32_t l = timeOfDayMs(dt);
    hour = static_cast<int>(l / 3600000);
    l %= 3600000;
    minute = static_cast<int>(l / 60000);
    l %= 60000;
    second = static_cast<int>(l / 1000);
    msec = static_cast<int>(l % 1000);
}

int DayOfWeek(TDateTime dt)
{
    // C++ % truncates toward zero, so negative days need the +7: day 0 (1899-12-30) gives 0,
    // corrected to 7, Saturday; day -1 gives -1, corrected to 6.
    int r = static_cast<int>(1 + (static_cast<int64_t>(std::trunc(dt)) - 1) % 7);
    if (r <= 0)
        r += 7;
    return r;
}

TDateTime IncDay(TDateTime dt, int64_t days)
{
    // Days in (-1, 0) do not exist: crossing them keeps the time of day.
    constexpr double eps = 2.2204460493e-16;
    double r = dt + static_cast<double>(days);
    auto frac = [](double v) { return v - std::trunc(v); };
    if (dt >= 0 && r < -eps)
        r = std::trunc(r - 1.0 + eps) - frac(1.0 + frac(r));
    else if (dt <= -1.0 && r > -1.0 + eps)
        r = std::trunc(r + 1.0 - eps) + frac(1.0 - std::fabs(frac(1.0 + r)));
    return r;
}

int64_t DaysBetween(TDateTime a, TDateTime b)
{
    auto diff = [](double now, double then) {
        double r = now - then;
        // Moves the difference toward the real span when the two values lie on opposite sides of
        // day 0: 0.75 and -1.25 are 1.5 days apart in time, and r goes from 2.0 to 1.5.
        if (now > 0 && then < 0)
            r -= 0.5;
        else if (now < -1.0 && then > -1.0)
            r += 0.5;
        return r;
    };
    constexpr double halfMs = 1.0 / msecsPerDay / 2;
    const double d = a > b ? diff(a, b) : diff(b, a);
    // The half millisecond lets a difference a hair short of a whole day count as that day.
    return static_cast<int64_t>(std::trunc(std::fabs(d) + halfMs));
}

TDateTime Now()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm {};
    localtime_r(&t, &tm);
    // Milliseconds come from the clock's epoch count, because std::tm has no field for them.
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    TDateTime date = 0;
    TDateTime time = 0;
    TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, date);
    // A leap second (tm_sec 60) is held at 59 so that TryEncodeTime accepts it; both return values
    // are ignored because localtime gives valid fields.
    TryEncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec < 60 ? tm.tm_sec : 59, ms, time);
    return date + time;
}

TDateTime Date()
{
    return std::trunc(Now());
}

TDateTime Time()
{
    const TDateTime now = Now();
    return now - std::trunc(now);
}

std::string FormatDateTime(std::string_view format, TDateTime dt, const FormatSettings& fs)
{
    return DateFormatter(dt, fs).run(format);
}

std::string DateToStr(TDateTime dt, const FormatSettings& fs)
{
    // ddddd expands to the short date format, tt to the long time format, and c to the date plus
    // the long time when the time is not midnight.
    return FormatDateTime("ddddd", dt, fs);
}

std::string TimeToStr(TDateTime dt, const FormatSettings& fs)
{
    return FormatDateTime("tt", dt, fs);
}

std::string DateTimeToStr(TDateTime dt, const FormatSettings& fs)
{
    return FormatDateTime("c", dt, fs);
}

TDateTime StrToDate(std::string_view text, const FormatSettings& fs)
{
    // The message quotes the text as given, before trimming.
    const std::string invalidFormat = quoted(text, " is not a valid date format");
    const std::string_view s = trimDateTail(text);
    if (s.empty())
        throw RtlError(invalidFormat);

    // Order of day, month and year in the short date format.
    int yp = 0, mp = 0, dp = 0, which = 0;
    // Numbers each letter by where it first appears: "yyyy-mm-dd" gives yp 1, mp 2 and dp 3; which
    // counts how many of the three were found.
    for (size_t i = 0; i < fs.shortDateFormat.size() && which < 3; ++i) {
        switch (upcase(fs.shortDateFormat[i])) {
        case 'Y':
            if (yp == 0)
                yp = ++which;
            break;
        case 'M':
            if (mp == 0)
                mp = ++which;
            break;
        case 'D':
            if (dp == 0)
                dp = ++which;
            break;
        default:
            break;
        }
    }

    const char separator = fs.dateSeparator;
    int64_t values[4] = {0, 0, 0, 0};
    std::string digits;
    int n = 0;
    bool longYear = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool isDigit = c >= '0' && c <= '9';
        if (isDigit)
            digits += c;
        // Spaces are ignored anywhere unless the separator is a space.
        if (separator != ' ' && c == ' ')
            continue;
        // A separator, or a digit as the last character, closes a number; values[1..3] receive
        // them in order, and an empty field such as "2024--05" is rejected.
        if (c == separator || (i + 1 == s.size() && isDigit)) {
            if (++n > 3 || digits.empty())
                throw RtlError(invalidFormat);
            if (n == yp && digits.size() > 2)
                longYear = true;
            int64_t v = 0;
            for (char d : digits)
                v = v > 100000 ? v : v * 10 + (d - '0');
            values[n] = v;
            digits.clear();
        } else if (!isDigit) {
            throw RtlError(invalidFormat);
        }
    }
    // A short date format with fewer fields limits how many numbers may be given.
    if (which < 3 && n > which)
        throw RtlError(invalidFormat);
    for (int i = 1; i <= 3; ++i) {
        if (values[i] > 0xFFFF)
            throw RtlError("Invalid date");
    }

    int currentMonth = 1;
    const int currentYear = currentYearAndMonth(currentMonth);
    int64_t y, m, d;
    if (n == 3) {
        y = values[yp];
        m = values[mp];
        d = values[dp];
    } else {
        y = currentYear;
        // With the default order, one number is a day of the current month, and "05-17" with two
        // numbers is 17 May of the current year.
        if (n < 2) {
            d = values[1];
            m = currentMonth;
        } else if (dp < mp) {
            d = values[1];
            m = values[2];
        } else {
            d = values[2];
            m = values[1];
        }
    }
    // Example with the current year 2024 and window 50: base is 1974, so 30 becomes 1930, then
    // 2030 because it is below base, and 80 stays 1980; more than two digits, as in "0030", keep
    // the year as typed.
    if (y >= 0 && y < 100 && !longYear) {
        const int base = currentYear - fs.twoDigitYearCenturyWindow;
        y += base / 100 * 100;
        if (fs.twoDigitYearCenturyWindow > 0 && y < base)
            y += 100;
    }
    TDateTime result = 0;
    if (!TryEncodeDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), result))
        throw RtlError("Invalid date");
    return result;
}

TDateTime StrToTime(std::string_view s, const FormatSettings& fs)
{
    const std::string invalid = quoted(s, " is not a valid time");
    const char separator = fs.timeSeparator;
    const char decimal = fs.decimalSeparator;
    enum {
        None,
        Am,
        Pm
    } ampm = None;
    // Hour, minute, second and millisecond in order; index is the next one to fill.
    int values[4] = {0, 0, 0, 0};
    int index = 0;
    bool msecPending = false;
    const size_t len = s.size();
    size_t cur = 0;
    while (cur < len && s[cur] == ' ')
        ++cur;
    if (cur >= len || s[cur] == separator || s[cur] == decimal)
        throw RtlError(invalid);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // digitPending means a number may come next; it is cleared after each number and set again by
    // a separator.
    bool digitPending = isDigit(s[cur]);
    for (; cur < len; ++cur) {
        const char c = s[cur];
        if (isDigit(c)) {
            if (!digitPending || index > 3)
                throw RtlError(invalid);
            // Leading zeros do not count toward a number's length, so "007" is accepted as 7 while
            // "123" for an hour is rejected.
            size_t first = s[cur] != '0' ? cur : std::string_view::npos;
            while (cur + 1 < len && isDigit(s[cur + 1])) {
                if (first == std::string_view::npos && s[cur] != '0')
                    first = cur;
                ++cur;
            }
            if (first == std::string_view::npos)
                first = cur;
            const size_t elemLen = cur + 1 - first;
            // Hours, minutes and seconds allow two significant digits, milliseconds three.
            if (!(elemLen <= 2 || (elemLen <= 3 && index == 3)))
                throw RtlError(invalid);
            int v = 0;
            for (size_t k = first; k <= cur; ++k)
                v = v * 10 + (s[k] - '0');
            values[index++] = v;
            digitPending = false;
        } else if (c == ' ') {
            continue;
        } else if (c == separator) {
            if (digitPending || index > 2)
                throw RtlError(invalid);
            digitPending = true;
            msecPending = false;
        } else if (c == decimal) {
            // A decimal point is allowed only right after the third number, so "1:2.5" is
            // rejected.
            if (digitPending || msecPending || index != 3)
                throw RtlError(invalid);
            digitPending = true;
            msecPending = true;
        } else {
            if (ampm != None || digitPending)
                throw RtlError(invalid);
            const size_t start = cur;
            while (cur + 1 < len && s[cur + 1] != separator && s[cur + 1] != ' ' && s[cur + 1] != decimal &&
                   !isDigit(s[cur + 1]))
                ++cur;
            // A word runs until a separator, space, decimal point or digit and is matched
            // case-insensitively, first against the settings' strings and then against AM and PM.
            const std::string_view word = s.substr(start, cur + 1 - start);
            auto same = [](std::string_view a, std::string_view b) {
                if (a.size() != b.size())
                    return false;
                for (size_t k = 0; k < a.size(); ++k)
                    if (upcase(a[k]) != upcase(b[k]))
                        return false;
                return true;
            };
            if (same(word, fs.timeAMString))
                ampm = Am;
            else if (same(word, fs.timePMString))
                ampm = Pm;
            else if (same(word, "AM"))
                ampm = Am;
            else if (same(word, "PM"))
                ampm = Pm;
            else
                throw RtlError(invalid);
            // A leading word ("PM 3:15") still allows numbers after it; after a number, index 4
            // lets only spaces follow.
            if (index == 0) {
                digitPending = true;
            } else {
                index = 4;
                digitPending = false;
            }
        }
    }
    // There must be at least one number, no trailing separator, and with AM/PM an hour of 1..12.
    if (index == 0 || (ampm != None && (values[0] > 12 || values[0] == 0)) || digitPending)
        throw RtlError(invalid);
    // Example: "3:05 pm" becomes 15:05; 12 PM stays 12 and 12 AM becomes 0.
    if (ampm == Pm && values[0] != 12)
        values[0] += 12;
    else if (ampm == Am && values[0] == 12)
        values[0] = 0;
    TDateTime result = 0;
    // TryEncodeTime enforces the remaining ranges, so "3:75" is rejected here.
    if (!TryEncodeTime(values[0], values[1], values[2], values[3], result))
        throw RtlError(invalid);
    return result;
}

} // namespace pascal::rtl
