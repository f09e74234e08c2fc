Dim i, s
For i = 10 To 1 Step -3
  s = s & i & ";"
Next
WScript.Echo s
i = 0
Do While i < 3
  i = i + 1
Loop
WScript.Echo i
Do
  i = i - 1
Loop Until i = 0
WScript.Echo i
While i < 5
  i = i + 2
Wend
WScript.Echo i
For i = 1 To 10
  If i = 4 Then Exit For
Next
WScript.Echo i
Do
  i = i + 1
  If i > 6 Then Exit Do
Loop
WScript.Echo i
If i = 7 Then WScript.Echo "seven" Else WScript.Echo "other"
If i > 100 Then
  WScript.Echo "big"
ElseIf i > 5 Then
  WScript.Echo "medium"
Else
  WScript.Echo "small"
End If
For i = 0.5 To 1.5 Step 0.5 : WScript.Echo i : Next
