Option Explicit
Dim s
s = "Hello, World"
WScript.Echo Len(s)
WScript.Echo Left(s, 5)
WScript.Echo Right(s, 5)
WScript.Echo Mid(s, 8, 3)
WScript.Echo Mid(s, 8)
WScript.Echo InStr(s, "o")
WScript.Echo InStr(6, s, "o")
WScript.Echo InStr(1, s, "WORLD", vbTextCompare)
WScript.Echo InStr(s, "xyz")
WScript.Echo InStrRev(s, "o")
WScript.Echo UCase(s) & "|" & LCase(s)
WScript.Echo "[" & Trim("  a b  ") & "][" & LTrim("  a ") & "][" & RTrim(" a  ") & "]"
WScript.Echo Replace("a-b-c-d", "-", "+")
WScript.Echo Replace("a-b-c-d", "-", "+", 1, 2)
WScript.Echo Replace("aXbxc", "x", "_", 1, -1, vbTextCompare)
WScript.Echo StrReverse("abc") & String(3, "*") & Space(2) & "|"
WScript.Echo StrComp("abc", "ABC"), StrComp("abc", "ABC", 1), StrComp("a", "b")
WScript.Echo Asc("A"), Chr(66)
Dim parts
parts = Split("one,two,,three", ",")
WScript.Echo UBound(parts), "[" & parts(2) & "]", Join(parts, "/")
WScript.Echo "1" + "2", "1" & "2", 1 + "2"
WScript.Echo "a" & 1 & True & Null & "b"
WScript.Echo Mid("abc", 0)
