' Shell sort of an array of pseudo-random numbers, then a checksum over it.
Const N = 200000
Dim a(), i, j, gap, x, v, sum
ReDim a(N - 1)
x = 1
For i = 0 To N - 1
  x = (x * 75 + 74) Mod 65537
  a(i) = x
Next
gap = 1
Do While gap < N \ 3
  gap = gap * 3 + 1
Loop
Do While gap >= 1
  For i = gap To N - 1
    v = a(i)
    j = i
    Do While j >= gap
      If a(j - gap) <= v Then Exit Do
      a(j) = a(j - gap)
      j = j - gap
    Loop
    a(j) = v
  Next
  gap = gap \ 3
Loop
sum = 0
For i = 1 To N - 1
  If a(i - 1) > a(i) Then sum = -1000000
  sum = (sum + (a(i) Mod 1000) * (i Mod 10)) Mod 1000003
Next
WScript.Echo "checksum " & sum & " " & a(0) & " " & a(N - 1)
