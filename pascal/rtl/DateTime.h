#pragma once

// TDateTime: days since 1899-12-30 in the integral part, the time of day in
// the fraction. Negative values keep the time as a positive distance from
// the day ("-1.25" is 1899-12-29 06:00), as Delphi treats them.
// Names and formats are those of the C/POSIX locale: ShortDateFormat
// "yyyy-mm-dd", LongTimeFormat "hh:nn:ss", '-' and ':' separators, English
// month and day names. Failures throw RtlError with Free Pascal's texts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pascal::rtl {

using TDateTime = double;

struct FormatSettings {
    char dateSeparator = '-';
    char timeSeparator = ':';
    char decimalSeparator = '.';
    std::string shortDateFormat = "yyyy-mm-dd";
    std::string longDateFormat = "dd\" \"mmmm\" \"yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    std::string timeAMString = "AM";
    std::string timePMString = "PM";
    std::array<std::string, 12> shortMonthNames {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames {"January", "February", "March",     "April",   "May",      "June",
                                                "July",    "August",   "September", "October", "November", "December"};
    std::array<std::string, 7> shortDayNames {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> longDayNames {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
    // Two-digit years fall within this many years before the current one
    // and the following century.
    int twoDigitYearCenturyWindow = 50;
};

// The settings every routine below uses unless given others.
const FormatSettings& DefaultFormatSettings();

TDateTime EncodeDate(int year, int month, int day);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
bool IsLeapYear(int year);

// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);
TDateTime IncDay(TDateTime dt, int64_t days = 1);
// Whole days between the two instants, always >= 0.
int64_t DaysBetween(TDateTime a, TDateTime b);

TDateTime Now();
TDateTime Date();
TDateTime Time();

std::string DateToStr(TDateTime dt, const FormatSettings& fs = DefaultFormatSettings());
std::string TimeToStr(TDateTime dt, const FormatSettings& fs = DefaultFormatSettings());
std::string DateTimeToStr(TDateTime dt, const FormatSettings& fs = DefaultFormatSettings());
std::string FormatDateTime(std::string_view format, TDateTime dt, const FormatSettings& fs = DefaultFormatSettings());

// Parses up to three numbers in the order of ShortDateFormat (y-m-d here);
// a missing year is the current one, two-digit years follow the century
// window.
TDateTime StrToDate(std::string_view s, const FormatSettings& fs = DefaultFormatSettings());
// "h[:n[:s[.z]]]" with an optional AM/PM.
TDateTime StrToTime(std::string_view s, const FormatSettings& fs = DefaultFormatSettings());

} // namespace pascal::rtl
