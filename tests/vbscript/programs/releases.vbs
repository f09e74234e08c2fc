' Objects that a loop's items or a call's arguments held are let go when the
' loop or the call is over: their Class_Terminate runs when the last variable
' lets them go, not at the end of the script.
Class Thing
  Public name
  Private Sub Class_Terminate
    WScript.Echo "gone " & name
  End Sub
End Class
Class Picker
  Public Default Function Pick(o)
    Pick = "picked " & o.name
  End Function
End Class
Dim t, x, p

Set t = New Thing
t.name = "item"
For Each x In Array(t)
  WScript.Echo "in " & x.name
Next
Set x = Nothing
Set t = Nothing
WScript.Echo "after For Each"

Set t = New Thing
t.name = "left early"
For Each x In Array(t, 1)
  Exit For
Next
Set x = Nothing
Set t = Nothing
WScript.Echo "after Exit For"

Set t = New Thing
t.name = "left by Exit Do"
Do
  For Each x In Array(t)
    Exit Do
  Next
Loop
Set x = Nothing
Set t = Nothing
WScript.Echo "after Exit Do"

' An element's default member called with an object.
p = Array(New Picker)
Set t = New Thing
t.name = "argument"
WScript.Echo p(0)(t)
Set t = Nothing
WScript.Echo "after the call"
