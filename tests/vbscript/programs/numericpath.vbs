' Subtypes and errors of arithmetic on variables, array elements and literals in loops.
Dim i, x, y, m, d, r, vals(4), nums(2), total
x = 32767
y = 2147483647
m = -32767 - 1
WScript.Echo TypeName(x + 1), x + 1, TypeName(x * x), x * x, TypeName(200 * 200)
WScript.Echo TypeName(y + 1), y + 1, TypeName(y * y), TypeName(m), TypeName(-m), -m, TypeName(m - 1)
WScript.Echo TypeName(x - x), TypeName(y - y), TypeName(True + True), True + True, TypeName(x + 0.5)
d = 6.5
WScript.Echo d Mod 4, TypeName(d Mod 4), 5.5 Mod 3, 7.5 \ 2, TypeName(7 \ 2), 2.5 \ 1, -7 Mod 3, -7 \ 2
WScript.Echo TypeName(7 / 7), 7 / 2, 2 ^ 10, TypeName(2 ^ 2), y \ -1, TypeName(y \ -1)
WScript.Echo True = -1, 1 < 1.5, True < 0, y > 2147483646.5, TypeName(1 < 2), x = 32767.0
WScript.Echo True And 3, TypeName(True And 3), TypeName(True And False), 5 Or 2.4, TypeName(5 Or 2.4)
WScript.Echo Not 0, TypeName(Not 0), Not True, Not y, TypeName(Not y), TypeName(-True), TypeName(-d)
vals(0) = 1
vals(1) = 2.5
vals(2) = "3"
vals(4) = Null
For i = 0 To 4
  r = vals(i) * 2 + 1
  WScript.Echo i, TypeName(r), r
  If vals(i) > 1 Then WScript.Echo "more" Else WScript.Echo "not more"
Next
x = 0
For i = 1 To 5
  If i = 3 Then x = "10"
  x = x + i
  nums(i Mod 3) = nums(i Mod 3) + x
Next
WScript.Echo TypeName(x), x, nums(0), nums(1), TypeName(nums(2)), nums(2)
On Error Resume Next
For i = 0 To 3
  total = nums(i + 1) + 1
  WScript.Echo i, Err.Number, Err.Description
  Err.Clear
Next
r = i \ 0
WScript.Echo Err.Number, Err.Description
Err.Clear
r = i Mod (i - i)
WScript.Echo Err.Number
Err.Clear
r = 1 / 0
WScript.Echo Err.Number
Err.Clear
r = 0 / 0
WScript.Echo Err.Number
Err.Clear
d = 1E+308
r = d * 10
WScript.Echo Err.Number, TypeName(r)
Err.Clear
On Error GoTo 0
total = 0
For i = 0 To 3
  total = total + nums(i) * 2
Next
