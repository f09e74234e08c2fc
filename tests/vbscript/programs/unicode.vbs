' Strings count and cut in characters, not bytes.
Option Explicit
Dim s, p
s = "Grüße aus Köln"
WScript.Echo Len(s), Len("é"), Len("中文"), Len(ChrW(&HD83D) & ChrW(&HDE00))
WScript.Echo Left(s, 5) & "|" & Right(s, 4) & "|" & Mid(s, 3, 3) & "|" & Mid(s, 11)
WScript.Echo InStr(s, "Köln"), InStr(4, s, "e"), InStrRev(s, "ö"), InStr("ÉCOLE école", "é"), InStr(1, "ÉCOLE école", "é", vbTextCompare)
WScript.Echo UCase("crème brûlée"), LCase("ÀÉÎÕÜ ΑΒΓ ДЖ")
WScript.Echo AscW("é"), AscW("€"), AscW("中"), AscW(ChrW(&HD83D))
WScript.Echo Asc("é"), Asc("€"), Asc("中"), Chr(233) & Chr(128) & Chr(65)
WScript.Echo ChrW(20013) & ChrW(25991), ChrW(-8364 + 0) = ChrW(57172), ChrW(8364)
WScript.Echo StrReverse("añb€"), String(3, "é"), String(2, 233), "[" & Space(2) & "]"
WScript.Echo Replace("Äpfel äpfel ÄPFEL", "ä", "a", 1, -1, vbTextCompare)
WScript.Echo Replace("Näher Nähe", "ä", "a", 3)
p = Split("α,β,γ", ",")
WScript.Echo UBound(p), p(1), Join(p, "·")
WScript.Echo StrComp("é", "É", vbTextCompare), StrComp("é", "É"), "ü" > "u"
WScript.Echo Len(Mid("日本語テキスト", 2, 3)), Mid("日本語テキスト", 2, 3)
WScript.Echo Len(Left(ChrW(&HD83D) & ChrW(&HDE00), 1)), AscW(Right(ChrW(&HD83D) & ChrW(&HDE00), 1))
WScript.Echo Asc("")
