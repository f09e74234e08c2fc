' A loop whose numeric statements use no temporary: only variables are read.
Dim a(2), i
For i = 0 To 2
  a(i) = i
Next
WScript.Echo a(2)
