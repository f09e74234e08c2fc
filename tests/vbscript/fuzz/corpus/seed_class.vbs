Class Counter
  Private n
  Public Property Get Value : Value = n : End Property
  Public Sub Add(ByVal k) : n = n + k : End Sub
  Private Sub Class_Initialize : n = 0 : End Sub
End Class
Set c = New Counter
For i = 1 To 5 : c.Add i : Next
WScript.Echo c.Value
