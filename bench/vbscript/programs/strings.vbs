' Building short strings from numbers and separators, and one growing string.
Dim i, s, n, acc, parts
n = 0
For i = 1 To 300000
  s = "item" & i & ":" & (i Mod 97)
  n = n + Len(s)
Next
acc = ""
For i = 1 To 30000
  acc = acc & Chr(65 + i Mod 26)
Next
parts = ""
For i = 1 To 100000
  parts = Left("abcdefgh", i Mod 8) & Mid("0123456789", (i Mod 10) + 1, 2)
  n = n + Len(parts) + InStr(parts, "5")
Next
WScript.Echo "checksum " & n & " " & Len(acc) & " " & Mid(acc, 100, 5)
