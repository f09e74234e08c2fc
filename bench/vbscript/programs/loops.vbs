' Nested loops with Integer/Long arithmetic and comparisons.
Dim i, j, s, t
s = 0
t = 0
For i = 1 To 3000000
  s = (s + i * 3 - (i Mod 7)) Mod 1000003
  If s > 500000 Then t = t + 1
Next
For i = 1 To 1000
  For j = 1 To 1000
    t = (t + i * j) Mod 999983
  Next
Next
WScript.Echo "checksum " & s & " " & t
