' Text: building lines, Split and Join, Replace, InStr, Mid, UCase and Len.
Dim words, i, line, parts, count, total, s, j, found, csv
words = Array("alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta")
total = 0
found = 0
For i = 1 To 40000
  line = words(i Mod 8) & "," & i & "," & words((i * 3) Mod 8) & "," & (i Mod 97)
  parts = Split(line, ",")
  total = total + Len(parts(0)) + CLng(parts(1)) Mod 1000 + UBound(parts)
  s = Replace(line, "a", "A")
  If InStr(s, "AlphA") > 0 Then found = found + 1
  total = (total + Len(Mid(s, 3, 5)) + InStr(1, s, ",")) Mod 1000003
  parts(0) = UCase(parts(0))
  csv = Join(parts, ";")
  total = (total + Len(csv)) Mod 1000003
Next
' A growing report, then searched.
s = ""
For i = 1 To 20000
  s = s & words(i Mod 8) & " "
Next
count = 0
j = InStr(s, "eta ")
Do While j > 0
  count = count + 1
  j = InStr(j + 1, s, "eta ")
Loop
WScript.Echo "checksum " & total & " " & found & " " & Len(s) & " " & count
