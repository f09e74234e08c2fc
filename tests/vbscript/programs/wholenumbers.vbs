' Integer and Long arithmetic in loops, where constants stand on either side,
' results cross the Integer and Long limits, and values change subtype on the
' way; each result is shown with its subtype.
Dim i, x, y, s, r(11), t, a(3), b, n
Function Show(v)
  Show = TypeName(v) & " " & v
End Function
For Each x In Array(5, 32767, -32768, 100000, 2147483647, -2147483648, 2.5, True)
  For i = 1 To 1
    r(0) = 3 - x
    r(1) = x + 100000
    r(2) = 32767 + x
    r(3) = x * 2
    r(4) = -x
    r(5) = Not x
    r(6) = x \ 3
    r(7) = 1000 Mod x
    r(8) = x - 1 - 1
    r(9) = 65536 * x
    If x > 32766 Then r(10) = "big" Else r(10) = "small"
    If 0 < x Then r(11) = "positive" Else r(11) = "not positive"
  Next
  s = ""
  For i = 0 To 11
    s = s & Show(r(i)) & "; "
  Next
  WScript.Echo s
Next

' A count past Integer becomes Long, the sum past Long a Double.
s = 0
t = 0
For i = 1 To 70000
  s = s + 1
  t = t + 40000
Next
WScript.Echo Show(s) & " " & Show(t) & " " & Show(t * 40000)

' A string variable takes a number; a shared array is copied before a store.
s = "text"
For i = 1 To 2
  s = i * 2
Next
WScript.Echo Show(s)
For i = 0 To 3
  a(i) = i * 10
Next
b = a
For i = 0 To 3
  a(i) = a(i) + 1
Next
WScript.Echo Join(a, ",") & " / " & Join(b, ",")

' An element that is not a whole number, then a division by zero in a loop.
a(2) = 1.5
n = 0
For i = 0 To 3
  n = n + a(i) * 2
Next
WScript.Echo Show(n)
On Error Resume Next
y = 0
For i = 1 To 3
  n = 10 \ y
  WScript.Echo "after " & i & ": " & Err.Number & " " & Err.Description
  Err.Clear
  y = i - 2
Next
On Error GoTo 0

' Locals, a local constant and a field of an object.
Sub Locals()
  Dim i, s
  Const LIMIT = 3
  s = 0
  For i = 1 To 10
    s = s + i * LIMIT
    If s > 100 Then Exit For
  Next
  WScript.Echo "locals " & Show(s) & " " & i
End Sub
Locals

Class Counter
  Public total
  Sub Add(n)
    Dim k
    For k = 1 To n
      total = total + k
    Next
  End Sub
End Class
Dim c
Set c = New Counter
c.total = 0
c.Add 300
WScript.Echo "field " & Show(c.total)

' A value that turns Double half way through a long loop, between statements
' that stay whole numbers.
Dim p, q, m
p = 0 : q = 0 : m = 0
For i = 1 To 100
  p = p + 1
  If i = 50 Then q = 0.5
  q = q + 1
  m = m + p
Next
WScript.Echo Show(p) & " " & Show(q) & " " & Show(m)

' A For counter that steps past Long ends as the Double that + gives.
For i = 2147483645 To 2147483647 : Next
WScript.Echo Show(i)
For i = -2147483646 To -2147483647 - 1 Step -1 : Next
WScript.Echo Show(i)
