' Recursive functions and procedure calls with ByVal and ByRef arguments.
Function Fib(n)
  If n < 2 Then
    Fib = n
  Else
    Fib = Fib(n - 1) + Fib(n - 2)
  End If
End Function

Sub Accumulate(ByRef total, ByVal x)
  x = x * 2
  total = (total + x) Mod 1000003
End Sub

Function Gcd(ByVal a, ByVal b)
  Dim t
  Do While b <> 0
    t = a Mod b
    a = b
    b = t
  Loop
  Gcd = a
End Function

Sub Swap(ByRef a, ByRef b)
  Dim t
  t = a
  a = b
  b = t
End Sub

Dim total, i, g, x, y
total = 0
For i = 1 To 1500000
  Accumulate total, i
Next
g = 0
For i = 1 To 500000
  g = g + Gcd(i, 360)
Next
x = 1
y = 2
For i = 1 To 1000001
  Swap x, y
Next
WScript.Echo "checksum " & Fib(27) & " " & total & " " & g & " " & x & " " & y
