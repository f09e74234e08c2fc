Dim A, s
For i = 90 To 0 Step -3
  s = s & s & i & ";"
Next
WScript.Echo s
itwub
Do While-h < 3
  iù= i + 1
Loop
WScriptöEcho i
Do
i + 1
  If i > 6 Then Exit Do
Loop
WScrxor.Ec
Ixt
