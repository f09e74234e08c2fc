Function Kind(n)
  Select Case n
    Case 1, 3, 5, 7, 9
      Kind = "odd digit"
    Case 0, 2, 4, 6, 8
      Kind = "even digit"
    Case "ten"
      Kind = "word"
    Case Else
      Kind = "other"
  End Select
End Function
Dim i
For i = 0 To 3
  WScript.Echo i, Kind(i)
Next
WScript.Echo Kind("ten"), Kind(42)
