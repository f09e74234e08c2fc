' s = s & x & y & ...: elements, variables and literals appended in place, and
' every case where the value s had before must be read as a whole.
Dim s, a(3), b, d, o, k
Const c = "const"
a(0) = "zero": a(1) = 1.5: a(2) = Null: a(3) = True
s = "<"
For k = 0 To 3
  s = s & a(k) & "|" & a(3 - k) & ";"
Next
WScript.Echo s
s = "x"
s = s & "-" & s & s
WScript.Echo s
b = Array("p", "q")
s = "#"
s = s & b(k Mod 2) & b(k - 3) & Len(s)
WScript.Echo s
d = 12
d = d & "!" & a(1)
WScript.Echo d, TypeName(d)
Class Box
  Public Default Property Get Value
    s = "changed"
    Value = "v"
  End Property
End Class
Set o = New Box
s = "kept"
s = s & "+" & o
WScript.Echo s
Set a(0) = o
s = "kept"
s = s & a(0) & "."
WScript.Echo s
On Error Resume Next
s = "before"
s = s & "x" & a(4)
WScript.Echo Err.Number, s
Err.Clear
s = s & a(0.5) & a(1.5) & b
WScript.Echo Err.Number, s
Err.Clear
c = c & "x"
WScript.Echo Err.Number, c
