On Error Resume Next
Dim x
x = 1 / 0
WScript.Echo Err.Number, Err.Description
Err.Clear
WScript.Echo Err.Number
x = CInt("abc")
WScript.Echo Err.Number, Err.Description
Err.Clear
x = CInt(40000)
WScript.Echo Err.Number, Err.Description
Err.Clear
Dim arr(2)
arr(5) = 1
WScript.Echo Err.Number, Err.Description
Err.Clear
Err.Raise vbObjectError + 1000, "Mine", "custom failure"
WScript.Echo Err.Number = vbObjectError + 1000, Err.Source, Err.Description
Sub Fails
  Dim y
  y = "a" * 2
  WScript.Echo "not reached"
End Sub
Err.Clear
Fails
WScript.Echo "after", Err.Number
' A failing If or ElseIf condition resumes at the next statement: the first of its branch.
Err.Clear
If 1 / 0 > 0 Then
  WScript.Echo "then", Err.Number
Else
  WScript.Echo "else"
End If
Err.Clear
If False Then
  WScript.Echo "no"
ElseIf "a" * 2 Then
  WScript.Echo "elseif", Err.Number
End If
Err.Clear
If CInt("x") Then WScript.Echo "single", Err.Number Else WScript.Echo "single else"
On Error GoTo 0
WScript.Echo Err.Number
WScript.Echo Sqr(-1)
