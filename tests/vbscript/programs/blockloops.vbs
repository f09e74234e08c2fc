' Loops run as one program: statements that leave the numeric path in the
' middle of a body, Exits from nested loops, errors under On Error Resume Next.
Dim i, j, k, n, s, t, z
Sub Note(x)
  t = t & x
End Sub
Function FirstOver(limit)
  Dim a, b
  For a = 1 To 10
    For b = 1 To 10
      If a * b > limit Then
        FirstOver = a & "*" & b
        Exit Function
      End If
    Next
  Next
  FirstOver = "none"
End Function

' General statements between numeric ones: each runs, the next goes on.
n = 0 : s = "" : t = ""
For i = 1 To 4
  n = n + i
  s = s & i
  Note "<" & n & ">"
  Select Case i
  Case 2: n = n * 10
  Case 3: n = "7"
  End Select
  n = n + 1
  If i = 4 Then n = n & "x"
Next
WScript.Echo n, TypeName(n), s, t, i

' Exit Do from a For inside a Do, Exit For from a Do inside a For, Exit For from a Select.
k = 0
Do
  For i = 1 To 5
    k = k + 1
    If k = 7 Then Exit Do
  Next
Loop
WScript.Echo "do", k, i
For i = 1 To 3
  j = 0
  Do While True
    j = j + 1
    If j = 2 Then Exit For
  Loop
  WScript.Echo "not reached"
Next
WScript.Echo "for", i, j
For i = 1 To 5
  Select Case i
  Case 3: Exit For
  End Select
Next
WScript.Echo "select", i, FirstOver(12), FirstOver(200)

' A counter of another subtype and an empty range.
For i = 1 To 3 Step 0.5 : Next
For j = 5 To 1 : k = 99 : Next
WScript.Echo i, TypeName(i), j, k

' Errors in a body, an If or ElseIf condition (on into its branch), a loop condition and a For
' header (on into its body, once: its Next finds the loop not initialized).
On Error Resume Next
z = 0 : n = 0
For i = 1 To 3
  n = n + 1 / z
  WScript.Echo "after assignment", i, Err.Number
  Err.Clear
  If 1 / z > 0 Then WScript.Echo "then" Else WScript.Echo "else"
  WScript.Echo "after if", Err.Number
  Err.Clear
  If i = 0 Then
    WScript.Echo "no"
  ElseIf 1 / z > 0 Then
    WScript.Echo "elseif", Err.Number
  End If
  Err.Clear
  j = 0
  Do While j < 2 And 1 / (1 - j) > 0
    j = j + 1
  Loop
  WScript.Echo "after do", j, Err.Number
  Err.Clear
  For k = 1 To 1 / z
    WScript.Echo "body once", Err.Number
  Next
  WScript.Echo "after for", Err.Number
  Err.Clear
Next
On Error GoTo 0
For i = 1 To 3
  If i = 2 Then n = 1 / z
Next
