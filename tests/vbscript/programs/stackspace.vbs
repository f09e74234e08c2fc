' Runaway recursion and too deeply nested code end with "Out of stack space".
Function Down(n)
  Down = Down(n + 1)
End Function
On Error Resume Next
x = Down(1)
WScript.Echo Err.Number, Err.Description
Err.Clear
Execute "y = " & String(300, "(") & "1" & String(300, ")")
WScript.Echo Err.Number, Err.Description
On Error GoTo 0
WScript.Echo Eval(String(100, "(") & "2" & String(100, ")")) * 3
x = Down(1)
