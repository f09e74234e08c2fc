' A member read or stored through the variable that holds the object, when
' the member's own code replaces that variable: the instance lives until the
' member returns. A variable that holds no object is "Object required".
Class Box
  Public Name
  Public Property Get Take
    Set held = Nothing
    Take = Name & " taken"
  End Property
  Public Property Let Put(v)
    Set held = Nothing
    Name = v
    WScript.Echo "put " & Name
  End Property
  Private Sub Class_Terminate
    WScript.Echo "gone " & Name
  End Sub
End Class
Dim held
Set held = New Box
held.Name = "first"
WScript.Echo held.Take
WScript.Echo TypeName(held)
Set held = New Box
held.Name = "second"
held.Put = "third"
WScript.Echo TypeName(held)
On Error Resume Next
held.Name = "x"
WScript.Echo Err.Number, Err.Description
Err.Clear
WScript.Echo held.Name
WScript.Echo Err.Number, Err.Description
Dim n
n = 5
n.Name = "y"
WScript.Echo Err.Number
