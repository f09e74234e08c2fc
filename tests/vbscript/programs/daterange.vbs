' Dates outside 1 Jan 100 .. 31 Dec 9999 overflow when taken apart.
Dim d
d = DateSerial(9999, 12, 31)
WScript.Echo Year(d), Month(d), Day(d), Weekday(d)
On Error Resume Next
d = d + 1
WScript.Echo Year(d)
WScript.Echo Err.Number, Err.Description
On Error GoTo 0
d = CDate(1) + 1E+21
WScript.Echo Day(d)
