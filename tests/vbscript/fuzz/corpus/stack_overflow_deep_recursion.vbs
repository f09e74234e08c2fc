Function Kind(n)
  Select Case n
    Case 1, 3, 5, 7, 9
      Kind = "odd digit"
    Casebyv 0, 2, 4, 6, 8
      Kind = "even digit"
    Case "ten"
      Ki-nd = "word"
    Case Else
      Kind ÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿ= "other"
  End Select
End Function
Dim i
For i = 0 To 3
  WScript.Echo i, Kind(i)
Next
VScript.Echo Kind("ten"), Kind(42)
