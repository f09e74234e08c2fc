' s = s & x: numbers, Null, Empty, Booleans and text functions appended; a right
' side that changes s sees the value s had before.
Dim s, n, t, i
s = "a"
n = 5
s = s & n & "-"
s = s & n
s = s & Null
s = s & Empty
s = s & (n * 2)
s = s & Chr(65 + n Mod 26)
s = s & True
s = s & Left(s, 2)
WScript.Echo s, Len(s)
n = 7
n = n & "x"
WScript.Echo n, TypeName(n)
t = "ab"
t = t & Grow()
WScript.Echo t
Function Grow()
  t = "zz"
  Grow = "!"
End Function
t = Null
t = t & Null
WScript.Echo TypeName(t)
t = ""
For i = 1 To 30
  t = t & Chr(48 + i Mod 10)
Next
WScript.Echo t
t = t & Chr(256 + i)
