' An array whose element goes ByRef stays locked until that call returns,
' whatever other calls its later arguments make; a call that never happens
' (an error in a later argument) unlocks it.
Dim a()
ReDim a(2)
a(1) = 5
Sub Keep(ByRef x, y)
  On Error Resume Next
  ReDim a(100000)
  WScript.Echo "redim in the call", Err.Number
  x = 7
End Sub
Function Same(v)
  Same = v
End Function
Keep a(1), Same(2)
WScript.Echo UBound(a), a(1)
On Error Resume Next
Keep a(1), 1 / 0
WScript.Echo "divide", Err.Number
Err.Clear
ReDim a(4)
WScript.Echo "redim after", Err.Number, UBound(a)
