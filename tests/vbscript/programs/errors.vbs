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
On Error GoTo 0
WScript.Echo Err.Number
WScript.Echo Sqr(-1)
