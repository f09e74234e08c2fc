' s = s & f(x) for a text function f: an error in a part before f's is the
' one raised, and an argument whose reading runs code sees s as it was.
Class Counter
  Public Default Property Get Value()
    t = "changed"
    Value = 66
  End Property
End Class
Dim a(2), t, o
t = "x"
On Error Resume Next
t = t & a(99) & Chr(-1)
WScript.Echo Err.Number, t
Err.Clear
t = t & Chr(-1) & a(99)
WScript.Echo Err.Number, t
On Error GoTo 0
Set o = New Counter
t = "ab"
t = t & Chr(o) & Left("cd", 1)
WScript.Echo t
t = t & Mid("0123456789", 2 + Len(t) Mod 3, 2) & UCase(Chr(97 + 2 * 3))
WScript.Echo t
