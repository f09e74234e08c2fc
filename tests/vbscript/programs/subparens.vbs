Sub Two(a, b)
End Sub
WScript.Echo "never"
Two(1, 2)
