// Date and time functions, and the Format family.

#include "vbscript/src/Builtins.h"

#include "vbscript/src/DateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace vbscript {

namespace {

double dateArg(const Variant& v)
{
    if (v.isNull())
        raise(94);
    double d;
    if (v.isString()) {
        if (dates::parse(v.str(), d) || parseNumber(v.str(), d))
            return d;
        raise(13);
    }
    return v.toDouble();
}

// `which` picks from year, month, day, hour, minute, second in that order (0 to 5). The callers
// pass only those indexes.
int field(Args& a, int which)
{
    arity(a, 1, 1);
    const dates::Fields f = dates::split(dateArg(a[0]));
    const int values[] = {f.year, f.month, f.day, f.hour, f.minute, f.second};
    return values[which];
}

// Null comes back unchanged, so Year(Null) gives Null rather than raising. Any other argument
// gives the field as an Integer.
Variant fieldOrNull(Args& a, int which)
{
    arity(a, 1, 1);
    if (a[0].isNull())
        return a[0];
    return makeInteger(field(a, which));
}

// The index order is load-bearing: dateAdd, dateDiff and datePart switch on it, and dateAdd's
// seconds table is indexed by it. "w" is 5 and "ww" is 6. Names are lower-cased first, and an
// unknown name raises 5.
int intervalCode(const Variant& v)
{
    const std::string s = lowerCase(v.toString());
    static const char* const codes[] = {"yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s"};
    for (int i = 0; i < 10; ++i)
        if (s == codes[i])
            return i;
    raise(5);
}

// Counts months from year 0 so years and months carry together. For example, 31 Jan 2024 plus 1
// month gives total 2024*12+0+1 = 24289, so year 2024 and month 2. February 2024 is a leap month,
// so last is 29 and the day is clamped to 29.
double addMonths(double serial, int64_t months)
{
    const dates::Fields f = dates::split(serial);
    const int64_t total = int64_t(f.year) * 12 + (f.month - 1) + months;
    const int year = int(total / 12), month = int(total % 12) + 1;
    // A result year outside 100..9999 raises 5, before any serial is built.
    if (year < 100 || year > 9999)
        raise(5);
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = len[month - 1];
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))
        last = 29;
    // The time of day is kept as a magnitude. It is added to a non-negative day serial and
    // subtracted from a negative one, so it always moves the value away from the day's serial.
    const double time = std::fabs(serial - std::trunc(serial));
    const double day = dates::fromDate(year, month, std::min(f.day, last));
    return day >= 0 ? day + time : day - time;
}

Variant dateAdd(Interp&, Args& a)
{
    arity(a, 3, 3);
    const int code = intervalCode(a[0]);
    // The count is truncated toward zero, so 1.9 years adds one year.
    const double n = std::trunc(a[1].toDouble());
    const double d = dateArg(a[2]);
    // Seconds per unit, indexed by interval code. The first three entries are never read because
    // yyyy, q and m take the month path. The codes y, d and w all add whole days.
    static const double seconds[] = {0, 0, 0, 86400, 86400, 86400, 604800, 3600, 60, 1};
    double r;
    // Years, quarters and months become 12, 3 and 1 months through addMonths. Other units add
    // seconds on the linear time scale: "h" with n = 5 adds 5*3600/86400 of a day.
    if (code == 0)
        r = addMonths(d, int64_t(n) * 12);
    else if (code == 1)
        r = addMonths(d, int64_t(n) * 3);
    else if (code == 2)
        r = addMonths(d, int64_t(n));
    else
        r = dates::fromLinear(dates::toLinear(d) + n * seconds[code] / 86400.0);
    return Variant::date(r);
}

// The first day of the week an argument names: 1 = Sunday (0, the system's, too).
int firstDay(const Args& a, size_t i)
{
    // An omitted or Empty argument gives 1. Values outside 0..7 raise 5.
    const int64_t first = optLong(a, i, 1);
    if (first < 0 || first > 7)
        raise(5);
    return first == 0 ? 1 : int(first);
}

// The day the week of `serial` starts on.
long long weekStart(double serial, int first)
{
    // Steps back to the nearest earlier day whose weekday is `first`. A weekday of 4 with first 1
    // steps back (4-1+7)%7 = 3 days; a weekday equal to `first` stays put.
    return dates::dayOf(serial) - (dates::weekday(serial) - first + 7) % 7;
}

// The week of the year, its first week as vbFirstJan1, vbFirstFourDays or vbFirstFullWeek say.
int weekOfYear(double serial, int first, int64_t firstWeek)
{
    // Finds where week 1 of a year starts. It begins with the week holding 1 January. With
    // firstWeek 2, it moves a week on when 1 January is more than 3 days past that week's start,
    // which leaves at most three days in the new year. With firstWeek 3, it moves on whenever that
    // week starts before 1 January.
    auto firstWeekStart = [&](int year) {
        const double jan1 = dates::fromDate(year, 1, 1);
        long long start = weekStart(jan1, first);
        const long long jan1Day = dates::dayOf(jan1);
        if ((firstWeek == 2 && jan1Day - start > 3) || (firstWeek == 3 && start < jan1Day))
            start += 7;
        return start;
    };
    const int year = dates::split(serial).year;
    const long long week = weekStart(serial, first);
    long long start = firstWeekStart(year);
    // A date that falls before its own year's week 1 is counted in the previous year's weeks.
    if (week < start)
        start = firstWeekStart(year - 1);
    // Both starts fall on the same weekday, so the difference is a whole number of weeks; the
    // first week is numbered 1.
    return int((week - start) / 7) + 1;
}

Variant dateDiff(Interp&, Args& a)
{
    arity(a, 3, 5);
    const int code = intervalCode(a[0]);
    // The first-day argument is checked before the Null test, so a bad value raises 5 even when a
    // date is Null.
    const int first = firstDay(a, 3);
    if (a[1].isNull() || a[2].isNull())
        return Variant::null();
    const double d1 = dateArg(a[1]), d2 = dateArg(a[2]);
    const dates::Fields f1 = dates::split(d1), f2 = dates::split(d2);
    int64_t r = 0;
    // Years, quarters and months count calendar boundaries crossed, not elapsed time: 31 Dec to 1
    // Jan of the next year gives 1 year, 1 quarter and 1 month.
    switch (code) {
    case 0:
        r = f2.year - f1.year;
        break;
    case 1:
        r = (f2.year - f1.year) * 4 + (f2.month - 1) / 3 - (f1.month - 1) / 3;
        break;
    case 2:
        r = (f2.year - f1.year) * 12 + f2.month - f1.month;
        break;
    case 3:
    case 4:
        r = dates::dayOf(d2) - dates::dayOf(d1);
        break;
    case 5:
        // "w" counts whole 7-day spans, truncated toward zero. "ww" counts week starts crossed
        // instead.
        r = (dates::dayOf(d2) - dates::dayOf(d1)) / 7;
        break;
    case 6: // first days of the week crossed
        r = (weekStart(d2, first) - weekStart(d1, first)) / 7;
        break;
    default: {
        // Hours, minutes and seconds floor each scaled time and subtract, so they count unit
        // boundaries crossed. The 1e-7 lifts values that floating point leaves a hair below a
        // whole unit, so floor does not lose that unit.
        const double unit = code == 7 ? 24 : code == 8 ? 1440 : 86400;
        r = int64_t(std::floor(dates::toLinear(d2) * unit + 1e-7)) -
            int64_t(std::floor(dates::toLinear(d1) * unit + 1e-7));
        break;
    }
    }
    return makeLong(r);
}

Variant datePart(Interp&, Args& a)
{
    arity(a, 2, 4);
    const int code = intervalCode(a[0]);
    const int first = firstDay(a, 2);
    // First-week values outside 0..3 raise 5. A value of 0 is treated as 1 when the week of the
    // year is asked for.
    const int64_t firstWeek = optLong(a, 3, 1);
    if (firstWeek < 0 || firstWeek > 3)
        raise(5);
    if (a[1].isNull())
        return Variant::null();
    const double d = dateArg(a[1]);
    const dates::Fields f = dates::split(d);
    switch (code) {
    case 0:
        return makeInteger(f.year);
    case 1:
        return makeInteger((f.month - 1) / 3 + 1);
    case 2:
        return makeInteger(f.month);
    case 3:
        // The day of the year is the day count from 1 January plus one, so 1 February gives 32.
        return makeInteger(int(dates::dayOf(d) - dates::dayOf(dates::fromDate(f.year, 1, 1))) + 1);
    case 4:
        return makeInteger(f.day);
    case 5:
        // The weekday is renumbered so that `first` becomes 1. A weekday of 1 with first 2 gives
        // (1-2+7)%7+1 = 7.
        return makeInteger((dates::weekday(d) - first + 7) % 7 + 1);
    case 6:
        return makeInteger(weekOfYear(d, first, firstWeek == 0 ? 1 : firstWeek));
    case 7:
        return makeInteger(f.hour);
    case 8:
        return makeInteger(f.minute);
    default:
        return makeInteger(f.second);
    }
}

// Digits after the point, grouping and the sign, as FormatNumber writes them
// in the locale's separators; prefix and suffix go inside the sign.
std::string fixed(double value, int64_t digits, bool leadingZero, bool parens, bool group, const char* prefix = "",
                  const char* suffix = "")
{
    const LocaleFormats& loc = locale();
    char buf[400];
    // The absolute value is printed with `digits` decimals; the sign is added later.
    std::snprintf(buf, sizeof buf, "%.*f", int(digits), std::fabs(value));
    const std::string s = buf;
    // The value counts as negative only if some printed digit is nonzero. So -0.001 with 2 digits
    // gives "0.00", not "-0.00".
    const bool negative = value < 0 && s.find_first_not_of("0.") != std::string::npos;
    const size_t point = s.find('.');
    std::string whole = s.substr(0, point);
    // Inserts the locale's group separator every three digits from the right. With "," as the
    // separator, 1234567 becomes "1,234,567".
    if (group)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(size_t(i), loc.group);
    // Without a leading zero, the lone "0" is dropped only when a decimal part follows: 0.5 with 2
    // digits gives ".50".
    if (whole == "0" && !leadingZero && point != std::string::npos)
        whole.clear();
    std::string out = prefix + whole;
    if (point != std::string::npos)
        out += loc.decimal + s.substr(point + 1);
    out += suffix;
    // The sign wraps the prefix and suffix too. With a "$" prefix, -5 gives "-$5.00" or "($5.00)".
    if (negative)
        out = parens ? "(" + out + ")" : "-" + out;
    return out;
}

struct FormatArgs {
    double value;
    int64_t digits;
    bool leadingZero, parens, group;
};

// Reads the arguments shared by FormatNumber, FormatCurrency and FormatPercent. An omitted digit
// count, or -1, means 2; other values must lie in 0..255. The three tristate arguments default to
// -2. Leading zero and grouping are on unless 0 is passed, while parentheses are on only when -1
// is passed.
FormatArgs formatArgs(Args& a)
{
    arity(a, 1, 5);
    FormatArgs f {};
    const Variant n = numeric(a[0]);
    // Null after numeric conversion raises 94 instead of formatting.
    if (n.isNull())
        raise(94);
    f.value = n.toDouble();
    f.digits = optLong(a, 1, -1);
    if (f.digits == -1)
        f.digits = 2;
    if (f.digits < 0 || f.digits > 255)
        raise(5);
    f.leadingZero = optLong(a, 2, -2) != 0;
    f.parens = optLong(a, 3, -2) == -1;
    f.group = optLong(a, 4, -2) != 0;
    return f;
}

} // namespace

void addDateBuiltins(BuiltinTable& t)
{
    t["now"] = [](Interp&, Args& a) { return arity(a, 0, 0), Variant::date(dates::now()); };
    // Floor drops the time of day, leaving today's serial.
    t["date"] = [](Interp&, Args& a) { return arity(a, 0, 0), Variant::date(std::floor(dates::now())); };
    t["time"] = [](Interp&, Args& a) {
        arity(a, 0, 0);
        const double n = dates::now();
        // Only the fraction of the day is kept, so the result has no date part.
        return Variant::date(n - std::floor(n));
    };
    // Gives seconds since local midnight, including microseconds, as a Single. The float cast
    // rounds to single precision: 13:00:00.5 gives 46800.5.
    t["timer"] = [](Interp&, Args& a) {
        arity(a, 0, 0);
        timeval tv {};
        gettimeofday(&tv, nullptr);
        std::tm lt {};
        const time_t secs = tv.tv_sec;
        localtime_r(&secs, &lt);
        Variant r;
        r.type = VarType::Single;
        r.d = double(float(lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + tv.tv_usec / 1e6));
        return r;
    };
    t["year"] = [](Interp&, Args& a) { return fieldOrNull(a, 0); };
    t["month"] = [](Interp&, Args& a) { return fieldOrNull(a, 1); };
    t["day"] = [](Interp&, Args& a) { return fieldOrNull(a, 2); };
    t["hour"] = [](Interp&, Args& a) { return fieldOrNull(a, 3); };
    t["minute"] = [](Interp&, Args& a) { return fieldOrNull(a, 4); };
    t["second"] = [](Interp&, Args& a) { return fieldOrNull(a, 5); };
    t["weekday"] = [](Interp&, Args& a) {
        arity(a, 1, 2);
        if (a[0].isNull())
            return a[0];
        const int64_t first = optLong(a, 1, 1);
        if (first < 0 || first > 7)
            raise(5);
        const int w = dates::weekday(dateArg(a[0]));
        // With first 0 the raw weekday is returned. Otherwise the weekday is rotated so that
        // `first` counts as 1.
        return makeInteger(first == 0 ? w : (w - int(first) + 7) % 7 + 1);
    };
    t["dateserial"] = [](Interp&, Args& a) {
        arity(a, 3, 3);
        const int64_t y = a[0].toLong(), m = a[1].toLong(), d = a[2].toLong();
        // The bounds are checked on the 64-bit values before they are narrowed to int, so an
        // out-of-range argument raises 5 instead of wrapping.
        if (y < -10000 || y > 10000 || std::llabs(m) > 120000 || std::llabs(d) > 3650000)
            raise(5);
        return Variant::date(dates::fromDate(int(y), int(m), int(d)));
    };
    t["timeserial"] = [](Interp&, Args& a) {
        arity(a, 3, 3);
        const int64_t h = a[0].toLong(), m = a[1].toLong(), s = a[2].toLong();
        // The same guard as DateSerial, here with limits on hours, minutes and seconds.
        if (std::llabs(h) > 100000 || std::llabs(m) > 6000000 || std::llabs(s) > 360000000)
            raise(5);
        return Variant::date(dates::fromTime(int(h), int(m), int(s)));
    };
    t["datevalue"] = [](Interp&, Args& a) { return arity(a, 1, 1), Variant::date(std::trunc(dateArg(a[0]))); };
    t["timevalue"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        const double d = dateArg(a[0]);
        // The absolute fraction gives the time of day, even for negative date serials.
        return Variant::date(std::fabs(d - std::trunc(d)));
    };
    t["dateadd"] = dateAdd;
    t["datediff"] = dateDiff;
    t["datepart"] = datePart;
    t["monthname"] = [](Interp&, Args& a) {
        arity(a, 1, 2);
        const int64_t m = a[0].toLong();
        if (m < 1 || m > 12)
            raise(5);
        // Months outside 1..12 raise 5. The second argument's truth is passed to monthName as its
        // flag.
        return Variant::string(dates::monthName(int(m), a.size() > 1 && a[1].toBool()));
    };
    t["weekdayname"] = [](Interp&, Args& a) {
        arity(a, 1, 3);
        int64_t d = a[0].toLong();
        const int64_t first = optLong(a, 2, 1);
        if (d < 1 || d > 7 || first < 0 || first > 7)
            raise(5);
        // Shifts the day number by the first-day setting: day 1 with first 2 names day 2, and day
        // 7 with first 2 wraps to 1.
        d = (d - 1 + (first == 0 ? 0 : first - 1)) % 7 + 1;
        // An Empty second argument counts as false.
        return Variant::string(dates::weekdayName(int(d), a.size() > 1 && !a[1].isEmpty() && a[1].toBool()));
    };
}

void addFormatBuiltins(BuiltinTable& t)
{
    t["formatnumber"] = [](Interp&, Args& a) {
        const FormatArgs f = formatArgs(a);
        return Variant::string(fixed(f.value, f.digits, f.leadingZero, f.parens, f.group));
    };
    t["formatcurrency"] = [](Interp&, Args& a) {
        FormatArgs f = formatArgs(a);
        const LocaleFormats& loc = locale();
        // Parentheses come from the locale's currency convention only when the tristate argument
        // is left at -2 (omitted, Empty or given as -2).
        if (optLong(a, 3, -2) == -2)
            f.parens = loc.currencyParens;
        return Variant::string(
            fixed(f.value, f.digits, f.leadingZero, f.parens, f.group, loc.currencyPrefix, loc.currencySuffix));
    };
    t["formatpercent"] = [](Interp&, Args& a) {
        FormatArgs f = formatArgs(a);
        const LocaleFormats& loc = locale();
        // The value is scaled by 100 before formatting: 0.125 with 2 digits gives "12.50" inside
        // the locale's percent prefix and suffix.
        return Variant::string(
            fixed(f.value * 100, f.digits, f.leadingZero, f.parens, f.group, loc.percentPrefix, loc.percentSuffix));
    };
    t["formatdatetime"] = [](Interp&, Args& a) {
        arity(a, 1, 2);
        const double d = dateArg(a[0]);
        // The kind must be 0 to 4, and any other value raises 5. Kind 4 is hours and minutes with
        // two digits each: 9:05 gives "09:05".
        const int64_t kind = optLong(a, 1, 0);
        const dates::Fields f = dates::split(d);
        char buf[96];
        switch (kind) {
        case 0:
            return Variant::string(dates::format(d));
        case 1:
            return Variant::string(dates::formatPattern(d, locale().longDate));
        case 2:
            return Variant::string(dates::formatDate(d));
        case 3:
            return Variant::string(dates::formatTime(d));
        case 4:
            std::snprintf(buf, sizeof buf, "%02d:%02d", f.hour, f.minute);
            return Variant::string(buf);
        default:
            raise(5);
        }
    };
}

} // namespace vbscript
