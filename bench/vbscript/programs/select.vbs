' Numeric loops and Select Case dispatch: a small interpreter of op codes.
Dim code(999), i, pc, acc, op, x, hist(4)
For i = 0 To 999
  code(i) = (i * 7 + i \ 3) Mod 5
Next
For i = 0 To 4
  hist(i) = 0
Next
acc = 0
For x = 1 To 6000
  For pc = 0 To 999
    op = code(pc)
    Select Case op
      Case 0
        acc = (acc + pc) Mod 1000003
      Case 1
        acc = acc + x
      Case 2
        acc = (acc * 3) Mod 1000003
      Case 3
        If acc Mod 2 = 0 Then acc = acc \ 2 Else acc = acc + 1
      Case Else
        acc = acc Xor pc
    End Select
    hist(op) = hist(op) + 1
  Next
Next
WScript.Echo "checksum " & acc & " " & hist(0) & " " & hist(3) & " " & hist(4)
