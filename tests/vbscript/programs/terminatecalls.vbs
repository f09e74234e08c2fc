' Class_Terminate calling procedures as the locals of a procedure go: at its
' end, as an error leaves it, and at each level of a recursion.
Class Noisy
  Public Name
  Private Sub Class_Terminate
    Report Name, 1, 2, 3
  End Sub
End Class
Sub Report(n, a, b, c)
  Dim x, y, z, w
  x = n & ":" & (a + b + c)
  WScript.Echo "bye " & x
End Sub
Sub Holds(n)
  Dim o, s
  Set o = New Noisy
  o.Name = n
  s = "text " & n
End Sub
Function Fails(n)
  Dim o
  Set o = New Noisy
  o.Name = n
  Fails = 1 / 0
End Function
Sub Deep(k)
  Dim o
  Set o = New Noisy
  o.Name = "deep" & k
  If k > 0 Then Deep k - 1
End Sub
Holds "one"
WScript.Echo "after one"
On Error Resume Next
x = Fails("two")
WScript.Echo "error " & Err.Number
On Error GoTo 0
Deep 3
WScript.Echo "done"
