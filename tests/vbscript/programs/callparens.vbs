' A call statement whose first argument starts with parentheses.
Sub Show(x)
  WScript.Echo "[" & x & "]"
End Sub
Sub Pair(a, b)
  WScript.Echo a & "/" & b
End Sub
Sub Bump(n)
  n = n + 1
End Sub
Dim v
v = 5
Show (v) + 1
Show (v) & "!"
Show (2) ^ 3
Show (v) * (v)
Pair (v) - 1, 7
WScript.Echo (1 + 2) * 3, "x"
Bump (v)
WScript.Echo v
Bump v
WScript.Echo v
Pair (1), (2)
