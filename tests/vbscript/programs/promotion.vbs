Dim i
i = 32767
WScript.Echo TypeName(i), TypeName(i + 1), i + 1
WScript.Echo TypeName(200 * 200), 200 * 200
WScript.Echo TypeName(2147483647 + 1), 2147483647 + 1
WScript.Echo TypeName(CInt(1) + CInt(1))
WScript.Echo TypeName(1 + 1.5), TypeName(True + 1), True + True
WScript.Echo TypeName(-32768 - 1), TypeName(i * 2), TypeName(CLng(5) \ 2)
WScript.Echo "x" + 1
