' WinHttp.WinHttpRequest.5.1.
base = WScript.Arguments(0)
Set w = CreateObject("WinHttp.WinHttpRequest.5.1")
WScript.Echo TypeName(w), w.Option(6)

' Nothing to read before Open and Send.
On Error Resume Next
w.SetRequestHeader "X-Custom", "early"
WScript.Echo Hex(Err.Number), Err.Description
Err.Clear
w.Open "GET", base & "/text", False
s = w.Status
WScript.Echo Hex(Err.Number), Err.Description
Err.Clear
On Error GoTo 0

w.Send
WScript.Echo w.Status, w.StatusText, w.ResponseText, w.GetResponseHeader("x-test")
' A header the response lacks is an error here.
On Error Resume Next
v = w.GetResponseHeader("X-Absent")
WScript.Echo Hex(Err.Number), Err.Description
Err.Clear
On Error GoTo 0

' Redirects: followed by default, not once Option(6) is False.
w.Open "GET", base & "/redirect", False
w.Send
WScript.Echo w.Status, w.ResponseText, Mid(w.Option(1), InStrRev(w.Option(1), "/"))
w.Option(6) = False
w.Open "GET", base & "/redirect", False
w.Send
WScript.Echo w.Status, w.GetResponseHeader("Location")
w.Option(6) = True

' SetCredentials after Open; the body of a Send as a byte array.
w.Open "GET", base & "/auth", False
w.SetCredentials "ann", "s3cret", 0
w.Send
WScript.Echo w.Status, w.ResponseText
w.Open "POST", base & "/echo", False
w.SetRequestHeader "Content-Type", "application/octet-stream"
w.Send Array(104, 105, 33)
WScript.Echo w.ResponseText

' Asynchronous with WaitForResponse.
w.Open "GET", base & "/gzip", True
w.Send
WScript.Echo w.WaitForResponse(30), w.ResponseText

' Cookies a response sets go with the object's next requests, the redirect's too.
w.Open "GET", base & "/cookie/set", False
w.Send
WScript.Echo w.ResponseText
w.Open "GET", base & "/cookie/get", False
w.Send
WScript.Echo w.ResponseText

' The default User-Agent as the object documents it.
w.Open "GET", base & "/echo", False
WScript.Echo w.Option(0)
