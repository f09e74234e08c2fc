' Arrays: a recursive quicksort of an array passed ByRef, ReDim Preserve,
' two dimensions and For Each.
Sub QuickSort(ByRef a, ByVal lo, ByVal hi)
  Dim i, j, p, t
  i = lo
  j = hi
  p = a((lo + hi) \ 2)
  Do While i <= j
    Do While a(i) < p
      i = i + 1
    Loop
    Do While a(j) > p
      j = j - 1
    Loop
    If i <= j Then
      t = a(i)
      a(i) = a(j)
      a(j) = t
      i = i + 1
      j = j - 1
    End If
  Loop
  If lo < j Then QuickSort a, lo, j
  If i < hi Then QuickSort a, i, hi
End Sub

Dim data, i, k, seed, sum, grid(99, 99), r, c, v, item
ReDim data(999)
seed = 12345
For i = 0 To 399999
  If i > UBound(data) Then
    ReDim Preserve data(UBound(data) + 1000)
  End If
  seed = (seed * 1103 + 12345) Mod 65536
  data(i) = seed
Next
QuickSort data, 0, 399999
sum = 0
For i = 0 To 399999 Step 400
  sum = (sum + data(i) * (i \ 400 + 1)) Mod 1000003
Next
For r = 0 To 99
  For c = 0 To 99
    grid(r, c) = (r * c) Mod 17
  Next
Next
v = 0
For k = 1 To 5
  For r = 1 To 99
    For c = 1 To 99
      v = v + grid(r, c) - grid(r - 1, c - 1)
    Next
  Next
  For Each item In grid
    v = v + item
  Next
Next
WScript.Echo "checksum " & sum & " " & data(0) & " " & data(399999) & " " & v
