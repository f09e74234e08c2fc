' Arguments(0) GET requests to Arguments(1) through MSXML2.ServerXMLHTTP; prints the bytes received.
n = CLng(WScript.Arguments(0))
address = WScript.Arguments(1)
Set x = CreateObject("MSXML2.ServerXMLHTTP.6.0")
total = 0
For i = 1 To n
  x.open "GET", address, False
  x.send
  If x.status <> 200 Then WScript.Quit 1
  total = total + Len(x.responseText)
Next
WScript.Echo total
