WScript.Echo "never"
If True Then
  WScript.Echo "x"
