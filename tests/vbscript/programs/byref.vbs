Sub AddOne(x)
  x = x + 1
End Sub
Sub AddOneByVal(ByVal x)
  x = x + 1
End Sub
Dim n
n = 1
AddOne n
WScript.Echo n
AddOne (n)
WScript.Echo n
Call AddOne(n)
WScript.Echo n
AddOneByVal n
WScript.Echo n
Dim arr(1)
arr(0) = 10
AddOne arr(0)
WScript.Echo arr(0)
Function Twice(ByRef v)
  v = v * 2
  Twice = v
End Function
WScript.Echo Twice(n), n
AddOne 1, 2
