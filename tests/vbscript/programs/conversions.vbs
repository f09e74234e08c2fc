WScript.Echo CInt(2.5), CInt(3.5), CInt(-2.5)
WScript.Echo CLng("  42 "), CDbl("1.5e3"), CStr(True)
WScript.Echo CBool("false"), CBool(0), CBool(-3)
WScript.Echo CInt(32767), TypeName(CInt(1)), TypeName(CLng(1))
WScript.Echo Hex(255), Hex(-1), Oct(8)
WScript.Echo Int(-2.5), Fix(-2.5), Round(2.5), Round(3.5), Round(1.2345, 2)
WScript.Echo 1 / 3
WScript.Echo 1E+20, 0.5, 10 / 4
WScript.Echo IsNumeric("12.5"), IsNumeric("12a"), IsNumeric(""), IsNumeric(Empty)
WScript.Echo TypeName(Empty), TypeName(Null), TypeName("s"), TypeName(1.5), TypeName(True)
WScript.Echo VarType(1), VarType(100000), VarType("x"), VarType(Null)
WScript.Echo 7 \ 2, 7 Mod 3, -7 \ 2, 2 ^ 10
WScript.Echo 5 = "5", "abc" < "abd", Empty = 0, Empty = ""
WScript.Echo CCur(1.23456), TypeName(CCur(1))
WScript.Echo FormatNumber(1234.567), FormatNumber(0.5, 1), FormatPercent(0.256), FormatCurrency(-3)
WScript.Echo CByte(255)
WScript.Echo CByte(256)
