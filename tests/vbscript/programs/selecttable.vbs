' Select Case over whole-number literals close together: the first Case of a
' value runs, values between or outside them match none, and a subject of
' another subtype compares as the language compares it.
Function Name(n)
  Select Case n
    Case 2, -1
      Name = "two or minus one"
    Case 0
      Name = "zero"
    Case 5, 2
      Name = "five"
    Case 9
      Name = "nine"
    Case 7
      Name = "seven"
  End Select
  If IsEmpty(Name) Then Name = "none"
End Function
Function Digit(n)
  Select Case n
    Case 1 : Digit = "one"
    Case 2 : Digit = "two"
    Case 3 : Digit = "three"
    Case Else : Digit = "else"
  End Select
End Function
Dim values, v
values = Array(2, -1, 0, 5, 7, 1, 3, 6, 8, -2)
For Each v In values
  WScript.Echo v, Digit(v)
Next
WScript.Echo Digit(CLng(2)), Digit(2.0), Digit(2.5), Digit(True), Digit(Empty), Digit(Null), Digit(CByte(1))
Dim digits(4), k
For k = 0 To 4
  digits(k) = k
Next
For k = 0 To 4
  WScript.Echo Digit(digits(k)), Digit(digits(k) + 0.0)
Next
WScript.Echo Name(2), Name(-1), Name(5), Name(0), Name(1), Name(7), Name(CLng(9)), Name(10), Name(-2)
