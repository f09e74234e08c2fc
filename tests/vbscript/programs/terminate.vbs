' Class_Initialize and Class_Terminate, the latter when the last reference goes.
Class Tracked
  Public Name
  Private Sub Class_Initialize
    WScript.Echo "init"
  End Sub
  Private Sub Class_Terminate
    WScript.Echo "bye " & Name
  End Sub
End Class
Dim a, b
Set a = New Tracked
a.Name = "a"
Set b = a
Set a = Nothing
WScript.Echo "still held"
Set b = Nothing
Sub Scoped
  Dim t
  Set t = New Tracked
  t.Name = "local"
End Sub
Scoped
WScript.Echo "after sub"
Set a = New Tracked
a.Name = "first"
Set a = New Tracked
a.Name = "end"
WScript.Echo "done"
