On Error Resume Next
x = 1 / 0
WScript.Echo Err.Number, Err.Description
Err.Clear
Dim a(2)
a(5) = 1
If Err Then WScript.Echo "caught"
On Error GoTo 0
Select Case x
Case 1, 2 : WScript.Echo "one"
Case Else : WScript.Echo "else"
End Select
