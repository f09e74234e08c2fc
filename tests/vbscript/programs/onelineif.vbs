' ReDim and Erase as the statement of a single-line If.
Dim d(), n
ReDim d(1)
For n = 0 To 5
  If n > UBound(d) Then ReDim Preserve d(UBound(d) + 2)
  d(n) = n * n
Next
WScript.Echo UBound(d), d(5)
If UBound(d) > 3 Then Erase d Else WScript.Echo "kept"
On Error Resume Next
n = UBound(d) ' an erased dynamic array has no bounds until ReDim
WScript.Echo Err.Number
On Error GoTo 0
If False Then ReDim d(9) Else ReDim d(2) : d(2) = "two"
WScript.Echo UBound(d), d(2)
