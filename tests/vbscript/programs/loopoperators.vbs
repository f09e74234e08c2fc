' Each operator with its operands as variables or results, in a loop, over Integer, Long,
' Double, Boolean and Empty values and results past Integer and Long.
Dim i, k, a, b, r(43), vals
vals = Array(Empty, 7, 3, 100000, -4, 2.5, True, 2147483647, 32767)
For k = 0 To UBound(vals) - 1
  a = vals(k)
  b = vals(k + 1)
  For i = 1 To 1
    r(0) = a + b: r(1) = (a * 1) + b: r(2) = a + (b * 1): r(3) = (a * 1) + (b * 1)
    r(4) = a - b: r(5) = (a * 1) - b: r(6) = a - (b * 1): r(7) = (a * 1) - (b * 1)
    r(8) = a * b: r(9) = (a * 1) * b: r(10) = a * (b * 1): r(11) = (a * 1) * (b * 1)
    r(12) = a \ b: r(13) = (a * 1) \ b: r(14) = a \ (b * 1): r(15) = (a * 1) \ (b * 1)
    r(16) = a Mod b: r(17) = (a * 1) Mod b: r(18) = a Mod (b * 1): r(19) = (a * 1) Mod (b * 1)
    r(20) = a = b: r(21) = (a * 1) = b: r(22) = a = (b * 1): r(23) = (a * 1) = (b * 1)
    r(24) = a <> b: r(25) = (a * 1) <> b: r(26) = a <> (b * 1): r(27) = (a * 1) <> (b * 1)
    r(28) = a < b: r(29) = (a * 1) < b: r(30) = a < (b * 1): r(31) = (a * 1) < (b * 1)
    r(32) = a > b: r(33) = (a * 1) > b: r(34) = a > (b * 1): r(35) = (a * 1) > (b * 1)
    r(36) = a <= b: r(37) = (a * 1) <= b: r(38) = a <= (b * 1): r(39) = (a * 1) <= (b * 1)
    r(40) = a >= b: r(41) = (a * 1) >= b: r(42) = a >= (b * 1): r(43) = (a * 1) >= (b * 1)
  Next
  WScript.Echo Join(r)
Next
