' One member access meets instances of different classes: a public field in
' one, a Property Get/Let in another, a method in a third, a private one.
Class A
  Public V
  Public Function Go(n)
    Go = "A" & n
  End Function
End Class
Class B
  Private v_
  Public Property Get V
    V = "got " & v_
  End Property
  Public Property Let V(x)
    v_ = x * 2
  End Property
  Public Sub Go(ByRef n)
    n = n + 100
  End Sub
End Class
Class C
  Private V
  Public Go
End Class
Dim items(2), k, r, n
Set items(0) = New A
Set items(1) = New B
Set items(2) = New A
For k = 0 To 2
  items(k).V = k + 1
Next
For k = 0 To 2
  WScript.Echo k, items(k).V
Next
n = 5
For k = 0 To 2
  If k = 1 Then items(k).Go n Else WScript.Echo items(k).Go(k)
Next
WScript.Echo n
Set items(2) = New C
On Error Resume Next
For k = 0 To 2
  Err.Clear
  r = Empty
  r = items(k).V
  WScript.Echo k, Err.Number, r
  items(k).V = 9
  WScript.Echo k, Err.Number
Next
Err.Clear
items(2).Go = 7
WScript.Echo items(2).Go, Err.Number
