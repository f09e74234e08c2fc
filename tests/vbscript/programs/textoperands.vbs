' Operands of &, + and comparisons read in place: numbers of each subtype,
' Null and Empty, objects with a default property (read in order), and
' built-in calls nested in each other's arguments.
Dim reads
Class Box
  Public v
  Public Default Property Get Value()
    reads = reads & v
    Value = v
  End Property
End Class
Function Wrap(x)
  Wrap = "[" & Left(x, Len(x)) & "]"
End Function
Dim a, b, s, i
WScript.Echo -7 & "|" & CByte(200) & "|" & CLng(-2147483647) & "|" & True & "|" & 2.5 & "|" & CCur(1.25) & "|" & Null & "|" & Empty & "|" & -32768
WScript.Echo TypeName(Null & Null), TypeName(Empty & Empty), 1 & 2
Set a = New Box: a.v = "x"
Set b = New Box: b.v = 5
WScript.Echo a & b, a + "y", b + 1, a = "x", b < 10, "x" = a, reads
s = "Hé日本"
WScript.Echo Len(Mid(Left(s, 3), 2)), Mid(s, 2, 2), Right(s, 1), InStr(2, s, "本"), StrComp("ÄB", "äb", 1), StrComp("ab", "AB")
WScript.Echo Left(Wrap("abc"), Len(Wrap("xy"))), Wrap(Mid(Wrap("q"), 2, Len(Wrap(""))))
On Error Resume Next
s = Mid("abc", Len(Wrap(Null)), 1)
WScript.Echo Err.Number, s
Err.Clear
s = Left("abc", -1) & Mid("abc", 0)
WScript.Echo Err.Number, s, Len(Mid("abcdef", 2, 3) & Left("xyz", 2))
Err.Clear
s = "q"
For i = 1 To 3
  s = s & Mid("abcdef", i, i) & Replace("a-b-c", "-", i)
Next
WScript.Echo s, InStr(s, "b2c"), InStr(1, "ABC", "b", 1)
