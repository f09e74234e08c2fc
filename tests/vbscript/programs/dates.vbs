Dim d
d = DateSerial(2024, 1, 31)
WScript.Echo d
WScript.Echo DateAdd("m", 1, d)
WScript.Echo DateAdd("d", 1, d)
WScript.Echo DateDiff("d", #1/1/2024#, #3/1/2024#)
WScript.Echo Year(d), Month(d), Day(d), Weekday(d)
WScript.Echo WeekdayName(Weekday(d)), MonthName(2)
WScript.Echo d + 1, TypeName(d + 1)
WScript.Echo #3/1/2024# - #2/1/2024#
WScript.Echo TimeSerial(14, 5, 9)
WScript.Echo CDate("2024-02-29 13:45:00")
WScript.Echo DatePart("q", d), DatePart("y", #2/1/2024#)
WScript.Echo FormatDateTime(d, vbLongDate)
WScript.Echo CDbl(#1/1/1900#)
WScript.Echo IsDate("2024-13-01"), IsDate("1/2/2024")
WScript.Echo DateDiff("m", #12/31/2023#, #1/1/2024#), DateDiff("yyyy", #12/31/2023#, #1/1/2024#)
WScript.Echo CDate("not a date")
