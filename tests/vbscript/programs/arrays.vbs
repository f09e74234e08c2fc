Dim a(3), i
For i = 0 To 3
  a(i) = i * i
Next
WScript.Echo Join(a, ",")
Dim d()
ReDim d(2)
d(0) = "x" : d(1) = "y" : d(2) = "z"
ReDim Preserve d(4)
d(4) = "w"
WScript.Echo UBound(d), Join(d, "-")
ReDim Preserve d(1)
WScript.Echo Join(d, "-")
Dim m(1, 2)
m(1, 2) = "corner"
WScript.Echo UBound(m, 1), UBound(m, 2), m(1, 2)
Dim b
b = a
b(0) = 100
WScript.Echo a(0), b(0)
Dim v : v = Array(5, "six", 7.5)
WScript.Echo LBound(v), UBound(v), TypeName(v), IsArray(v), v(1)
Dim e : e = Array()
WScript.Echo UBound(e)
Dim item, total
For Each item In Array(1, 2, 3)
  total = total + item
Next
WScript.Echo total
Erase a
WScript.Echo "[" & a(1) & "]"
WScript.Echo a(4)
