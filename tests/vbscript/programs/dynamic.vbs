' Code at run time: Execute, ExecuteGlobal, Eval and GetRef.
Dim total, f
total = 1
Execute "total = total + 41"
WScript.Echo total
ExecuteGlobal "Function Twice(x) : Twice = 2 * x : End Function"
WScript.Echo Twice(21), Eval("Twice(total) + 1"), Eval("total = 42")
ExecuteGlobal "Class Box : Public Item : End Class"
Dim b
Set b = New Box
b.Item = "boxed"
WScript.Echo b.Item
Sub Local()
  Dim n
  n = 3
  Execute "n = n * 7"
  WScript.Echo n, Eval("n + 1")
End Sub
Local
For i = 1 To 3
  Execute "total = total + i"
Next
WScript.Echo total
Function Add(a, b)
  Add = a + b
End Function
Set f = GetRef("Add")
WScript.Echo f(2, 3), TypeName(f)
ExecuteGlobal "Function Twice(x) : Twice = 3 * x : End Function"
WScript.Echo Twice(1)
On Error Resume Next
Execute "x = = 1"
WScript.Echo Err.Number, Err.Description
Err.Clear
x = Eval("1 / 0")
WScript.Echo Err.Number
Err.Clear
Set f = GetRef("NoSuchProc")
WScript.Echo Err.Number
On Error GoTo 0
Execute "Undefined Thing"
