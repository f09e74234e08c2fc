' Arrays made by Dim and ReDim: elements written and read in loops, then
' seen as Variants by everything else.
Dim a(5), b, c, i, m(1, 2), s
For i = 0 To 4
  a(i) = i * 1.5
Next
a(2) = a(1) > 0
For i = 0 To 5
  s = s & TypeName(a(i)) & VarType(a(i)) & "=" & a(i) & " "
Next
WScript.Echo s

' A copy is the array's own: writes in a loop do not reach the original.
b = a
For i = 0 To 4
  b(i) = 100 + i
Next
WScript.Echo a(0), a(4), b(0), b(4), TypeName(b(4))

' An element that is not a number, then numbers again.
ReDim c(3)
For i = 0 To 3
  c(i) = i * 2
  If i = 1 Then c(i) = "x" & i
  If i >= 2 Then c(i) = c(i - 2) & "" = "x1"
Next
WScript.Echo c(0), c(1), c(2), c(3), TypeName(c(3)), IsEmpty(c(0))

' ReDim Preserve, Erase, an unassigned element read in a loop, a rounded index.
ReDim c(2)
For i = 0 To 2
  c(i) = i + 32767
Next
ReDim Preserve c(4)
WScript.Echo c(0), TypeName(c(0)), c(2), TypeName(c(2)), IsEmpty(c(4))
ReDim Preserve c(1)
WScript.Echo UBound(c), c(1)
s = 0
On Error Resume Next
For i = 0 To 5
  s = s + a(i)
Next
WScript.Echo s, Err.Number
Err.Clear
On Error GoTo 0
For i = 0 To 2
  a(i / 2) = i
Next
WScript.Echo a(0), a(1), a(2)
Erase a
For i = 0 To 1
  a(i) = a(i + 2) + 1
Next
WScript.Echo IsEmpty(a(2)), a(0), UBound(a)

' An element passed ByRef, For Each, Join over numbers, several dimensions.
Sub Twice(ByRef x)
  x = x * 2
End Sub
ReDim c(2)
For i = 0 To 2
  c(i) = i + 1
Next
Twice c(1)
For Each i In c
  s = s & "," & i
Next
WScript.Echo c(1), s, Join(c, "-")
For i = 0 To 2
  m(1, i) = i
Next
WScript.Echo m(1, 2), IsEmpty(m(0, 2))
