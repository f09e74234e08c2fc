#pragma once

// Dates as the language keeps them: days since 30 December 1899, the fraction
// being the time of day. Conversions to and from calendar fields and text.

#include <string>

namespace vbscript::dates {

struct Fields {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

double fromDate(int year, int month, int day); // month and day may run over
double fromTime(int hour, int minute, int second);
Fields split(double serial);
int weekday(double serial); // 1 = Sunday
// A serial as a point on a straight time line (days before day zero count
// their time forward: -2.25 is -1.75) and back; date arithmetic works on these.
double toLinear(double serial);
double fromLinear(double linear);
// The day of a serial: its whole part.
inline long long dayOf(double serial)
{
    return (long long)serial;
}
// In the running script's locale (Locale.h): "1/15/2024", "3:04:05 PM", or
// both; midnight of day zero is "12:00:00 AM".
std::string format(double serial);
std::string formatDate(double serial);
std::string formatTime(double serial);
// A CLDR date pattern ("EEEE, MMMM d, y") filled in, the year in full.
std::string formatPattern(double serial, const char* pattern);
// Accepts "YYYY-MM-DD", "M/D/YYYY" (the day, month and year in the order of the
// locale's short date, with '/', '-' or its own separator), "D MonthName YYYY"
// forms with an optional time. False when not a date.
bool parse(const std::string& text, double& serial);
double now();
const char* monthName(int month, bool abbreviate);
const char* weekdayName(int day, bool abbreviate);

} // namespace vbscript::dates
