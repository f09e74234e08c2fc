#pragma once

// TDateTime: days since 1899-12-30 in the integral part, the time of day in
// the fraction. Negative values keep the time as a positive distance from
// the day ("-1.25" is 1899-12-29 06:00), as Delphi treats them.
// Names and formats are those of the C/POSIX locale: ShortDateFormat
// "yyyy-mm-dd", LongTimeFormat "hh:nn:ss", '-' and ':' separators.

#include <cstdint>
#include <string>
#include <string_view>

namespace pascal::rtl {

using TDateTime = double;

struct FormatSettings {
    char dateSeparator = '-';
    char timeSeparator = ':';
    std::string shortDateFormat = "yyyy-mm-dd";
    std::string longDateFormat = "dddd, mmmm d, yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    std::string timeAMString = "AM";
    std::string timePMString = "PM";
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
std::string FormatDateTime(std::string_view format, TDateTime dt,
                           const FormatSettings& fs = DefaultFormatSettings());

// Parses a date in the order of ShortDateFormat (y-m-d here); RtlError
// "'s' is not a valid date" otherwise.
TDateTime StrToDate(std::string_view s, const FormatSettings& fs = DefaultFormatSettings());
TDateTime StrToTime(std::string_view s, const FormatSettings& fs = DefaultFormatSettings());

} // namespace pascal::rtl
