s = "Grüße " & ChrW(&HD83D) & "x"
WScript.Echo Len(s), Mid(s, 3, 2), InStr(1, s, "SSE", 1), UCase(s), StrReverse(s)
p = Split("a,b,,c", ",")
ReDim Preserve p(5)
WScript.Echo Join(p, "|"), Replace(s, "ü", "ue", 2, 1, 1), FormatNumber(1234.5, 2), CDate("2024-02-29") + 1
