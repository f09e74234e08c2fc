' Whole-number statements whose operands are locals, ByRef parameters, fields,
' globals and array elements, with values that leave Integer and Long or are
' not whole numbers at all, and errors in the middle of a loop.
Dim g, a(4), b, i, r
Function Show(v)
  Show = TypeName(v) & " " & v
End Function

Sub Bump(ByRef x, ByVal y)
  Dim t
  t = x * y
  x = t + 1
End Sub

Class Counter
  Public n
  Private step_
  Sub Init(s)
    n = 0
    step_ = s
  End Sub
  Sub Add(k)
    n = n + k * step_
  End Sub
End Class

' A ByRef parameter, a local and a global element.
g = 3
Bump g, 10000
WScript.Echo Show(g)
Bump g, 100000
WScript.Echo Show(g)
a(1) = 30000
Bump a(1), 2
WScript.Echo Show(a(1))

' A field and a parameter of a method.
Set r = New Counter
r.Init 1000
For i = 1 To 40
  r.Add i
Next
WScript.Echo Show(r.n)

' Elements that are Empty, text, Double or Boolean take the general way.
a(0) = Empty
a(2) = "12"
a(3) = 1.5
a(4) = True
For i = 0 To 4
  g = a(i) + 1
  WScript.Echo Show(g)
Next

' Errors inside a loop: the statement's target keeps its value.
On Error Resume Next
g = 7
For i = -1 To 1
  g = 100 \ i
  WScript.Echo i & ": " & Show(g) & " err " & Err.Number
  Err.Clear
  g = 100 Mod i
  WScript.Echo i & ": " & Show(g) & " err " & Err.Number
  Err.Clear
Next
On Error GoTo 0

' Integer -32768 divided by -1 and negated; And, Or and Xor keep the subtypes.
g = CInt(-32768)
WScript.Echo Show(g \ -1), Show(-g), Show(g Mod -1)
i = CInt(-1)
WScript.Echo Show(i And 255), Show(i And CLng(255)), Show(i Xor 3), Show(CLng(12) Or 3)

' A store into an array another variable shares copies it first.
a(0) = 1
b = a
For i = 0 To 1
  b(0) = b(0) + 10
Next
WScript.Echo a(0), b(0)

' Loop tests of each kind over a value that turns into a Double on the way.
g = 2147483600
i = 0
Do While g < 2147483700
  g = g + 20
  i = i + 1
Loop
WScript.Echo Show(g), i
Do
  g = g - 50
Loop Until g < 2147483600
WScript.Echo Show(g)
g = 1
Do Until g > 1000000000
  g = g * 7
Loop
WScript.Echo Show(g)
