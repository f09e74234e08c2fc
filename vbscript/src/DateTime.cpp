// Calendar arithmetic for the Date subtype.

#include "vbscript/src/DateTime.h"

#include "vbscript/Object.h"
#include "vbscript/src/Locale.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace vbscript::dates {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

const long long epoch = daysFromCivil(1899, 12, 30);

const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};
const char* const monthsShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const daysShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

} // namespace

double fromDate(int year, int month, int day)
{
    if (year >= 0 && year < 30)
        year += 2000;
    else if (year >= 30 && year < 100)
        year += 1900;
    long long m0 = month - 1;
    long long y = year + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
    m0 = ((m0 % 12) + 12) % 12;
    return double(daysFromCivil(y, unsigned(m0 + 1), 1) - epoch + day - 1);
}

double fromTime(int hour, int minute, int second)
{
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

namespace {

// Dates run from 1 Jan 100 to 31 Dec 9999; others overflow when they are taken apart.
void checkRange(double serial)
{
    if (!(serial > -657435.0 && serial < 2958466.0))
        raise(6);
}

} // namespace

Fields split(double serial)
{
    checkRange(serial);
    Fields f;
    // Negative serials count days back but the time forward (-1.25 is 29 Dec 1899 06:00).
    double day = std::trunc(serial);
    double frac = std::fabs(serial - day);
    long long secs = std::llround(frac * 86400.0);
    if (secs >= 86400) {
        secs -= 86400;
        day += serial < 0 ? -1 : 1;
    }
    civilFromDays((long long)day + epoch, f.year, f.month, f.day);
    f.hour = int(secs / 3600);
    f.minute = int(secs / 60 % 60);
    f.second = int(secs % 60);
    return f;
}

int weekday(double serial)
{
    checkRange(serial);
    const long long day = dayOf(serial);
    return int((((day + 6) % 7) + 7) % 7) + 1; // serial 0 was a Saturday
}

double toLinear(double serial)
{
    const double day = std::trunc(serial);
    return day + std::fabs(serial - day);
}

double fromLinear(double linear)
{
    const double day = std::floor(linear);
    const double time = linear - day;
    return day >= 0 ? day + time : day - time;
}

std::string formatPattern(double serial, const char* pattern)
{
    const LocaleFormats& loc = locale();
    const Fields f = split(serial);
    std::string out;
    const auto number = [&out](int v, size_t width) {
        char buf[16];
        std::snprintf(buf, sizeof buf, width >= 2 ? "%02d" : "%d", v);
        out += buf;
    };
    for (const char* p = pattern; *p;) {
        const char c = *p;
        if (c == '\'') { // quoted text; '' is a quote
            if (p[1] == '\'') {
                out += '\'';
                p += 2;
                continue;
            }
            for (++p; *p; ++p) {
                if (*p == '\'') {
                    if (p[1] != '\'')
                        break;
                    ++p;
                }
                out += *p;
            }
            if (*p)
                ++p;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            out += c;
            ++p;
            continue;
        }
        size_t n = 0;
        while (p[n] == c)
            ++n;
        p += n;
        switch (c) {
        case 'd':
            number(f.day, n);
            break;
        case 'M':
        case 'L':
            if (n >= 3)
                out += loc.months[f.month - 1];
            else
                number(f.month, n);
            break;
        case 'y': // the year in full, as the language writes it
            number(f.year, 1);
            break;
        case 'E':
        case 'c':
            out += loc.days[weekday(serial) - 1];
            break;
        case 'h':
            number(f.hour % 12 == 0 ? 12 : f.hour % 12, n);
            break;
        case 'H':
            number(f.hour, n);
            break;
        case 'm':
            number(f.minute, n);
            break;
        case 's':
            number(f.second, n);
            break;
        case 'a':
            out += f.hour < 12 ? loc.am : loc.pm;
            break;
        default:
            out.append(n, c);
        }
    }
    return out;
}

std::string formatDate(double serial)
{
    return formatPattern(serial, locale().shortDate);
}

std::string formatTime(double serial)
{
    return formatPattern(serial, locale().time);
}

std::string format(double serial)
{
    const bool hasDate = std::trunc(serial) != 0;
    const bool hasTime = serial != std::trunc(serial);
    if (hasDate && !hasTime)
        return formatDate(serial);
    if (!hasDate)
        return formatTime(serial);
    return formatDate(serial) + " " + formatTime(serial);
}

namespace {

struct Scanner {
    const std::string& s;
    size_t p = 0;
    void skip()
    {
        while (p < s.size() && (s[p] == ' ' || s[p] == ','))
            ++p;
    }
    bool number(int& v, int maxDigits = 4)
    {
        skip();
        size_t start = p;
        v = 0;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])) && p - start < size_t(maxDigits))
            v = v * 10 + (s[p++] - '0');
        return p > start;
    }
    bool word(std::string& w)
    {
        skip();
        w.clear();
        while (p < s.size() && std::isalpha(static_cast<unsigned char>(s[p])))
            w += char(std::tolower(static_cast<unsigned char>(s[p++])));
        return !w.empty();
    }
    bool accept(char c)
    {
        skip();
        if (p < s.size() && s[p] == c) {
            ++p;
            return true;
        }
        return false;
    }
    bool done()
    {
        skip();
        return p == s.size();
    }
};

int monthFromWord(const std::string& w)
{
    for (int i = 0; i < 12; ++i) {
        std::string full = months[i];
        for (char& c : full)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (w.size() >= 3 && full.compare(0, w.size(), w) == 0)
            return i + 1;
    }
    return 0;
}

bool parseTime(Scanner& sc, double& t)
{
    int h = 0, m = 0, s = 0;
    if (!sc.number(h, 2) || !sc.accept(':') || !sc.number(m, 2))
        return false;
    if (sc.accept(':') && !sc.number(s, 2))
        return false;
    std::string ampm;
    const size_t before = sc.p;
    if (sc.word(ampm)) {
        if (ampm != "am" && ampm != "pm" && ampm != "a" && ampm != "p") {
            sc.p = before;
            return false;
        }
        if (h < 1 || h > 12)
            return false;
        h = h % 12 + (ampm[0] == 'p' ? 12 : 0);
    }
    if (h > 23 || m > 59 || s > 59)
        return false;
    t = fromTime(h, m, s);
    return true;
}

// The order of a short date's fields: 'd', 'M' or 'y', whichever comes first.
char dateOrder(const char* pattern)
{
    for (const char* p = pattern; *p; ++p)
        if (*p == 'd' || *p == 'M' || *p == 'y')
            return *p;
    return 'M';
}

// The separator of a short date's fields: '/', '-' or '.'.
char dateSeparator(const char* pattern)
{
    for (const char* p = pattern; *p; ++p)
        if (*p == '/' || *p == '-' || *p == '.')
            return *p;
    return 0;
}

bool validDay(int y, int m, int d)
{
    static const int len[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m >= 1 && m <= 12 && d >= 1 && d <= len[m - 1] &&
           !(m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)));
}

} // namespace

bool parse(const std::string& text, double& serial)
{
    Scanner sc {text};
    double day = 0, time = 0;
    bool haveDate = false;
    const size_t start = sc.p;
    int a = 0, b = 0, c = 0;
    std::string w;
    if (sc.number(a)) {
        if (sc.accept(':')) { // a time alone
            sc.p = start;
            if (!parseTime(sc, time))
                return false;
            serial = time;
            return sc.done();
        }
        const LocaleFormats& loc = locale();
        const char own = dateSeparator(loc.shortDate);
        if (sc.accept('-') || sc.accept('/') || (own && sc.accept(own))) {
            const char sep = sc.s[sc.p - 1];
            int y, m, d;
            if (sc.number(b)) {
                if (!(sc.accept(sep) && sc.number(c)))
                    return false;
                if (sep == '.')
                    sc.accept('.'); // "2024. 01. 15."
                const char order = dateOrder(loc.shortDate);
                if (a > 31 || (order == 'y' && c <= 31)) { // year first
                    y = a, m = b, d = c;
                } else if (order == 'd') {
                    d = a, m = b, y = c;
                } else {
                    m = a, d = b, y = c;
                }
            } else if (sc.word(w) && monthFromWord(w)) { // 15-Jan-2024
                if (!(sc.accept(sep) && sc.number(c)))
                    return false;
                d = a, m = monthFromWord(w), y = c;
            } else
                return false;
            if (y < 100)
                y += y < 30 ? 2000 : 1900;
            if (!validDay(y, m, d))
                return false;
            day = fromDate(y, m, d);
            haveDate = true;
        } else if (sc.word(w) && monthFromWord(w)) { // 15 January 2024
            if (!sc.number(c))
                return false;
            if (!validDay(c, monthFromWord(w), a))
                return false;
            day = fromDate(c, monthFromWord(w), a);
            haveDate = true;
        } else
            return false;
    } else if (sc.word(w) && monthFromWord(w)) { // January 15, 2024
        if (!sc.number(b) || !sc.number(c) || !validDay(c, monthFromWord(w), b))
            return false;
        day = fromDate(c, monthFromWord(w), b);
        haveDate = true;
    }
    if (!haveDate)
        return false;
    if (!sc.done() && !parseTime(sc, time))
        return false;
    if (!sc.done())
        return false;
    serial = day >= 0 ? day + time : day - time;
    return true;
}

double now()
{
    const std::time_t t = std::time(nullptr);
    std::tm lt {};
    localtime_r(&t, &lt);
    return fromDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) + fromTime(lt.tm_hour, lt.tm_min, lt.tm_sec);
}

const char* monthName(int month, bool abbreviate)
{
    return abbreviate ? monthsShort[month - 1] : months[month - 1];
}

const char* weekdayName(int day, bool abbreviate)
{
    return abbreviate ? daysShort[day - 1] : days[day - 1];
}

} // namespace vbscript::dates
