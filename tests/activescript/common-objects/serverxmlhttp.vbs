' MSXML2.ServerXMLHTTP: time-outs, asynchronous calls, HTTPS.
Dim x
base = WScript.Arguments(0)
trusted = WScript.Arguments(1)
selfSigned = WScript.Arguments(2)

Set x = CreateObject("MSXML2.ServerXMLHTTP.6.0")
x.open "GET", base & "/text", False
x.send
WScript.Echo TypeName(x), x.status, x.responseText

' The receive time-out ends a request whose answer does not come.
x.setTimeouts 0, 5000, 5000, 300
x.open "GET", base & "/slow", False
On Error Resume Next
x.send
WScript.Echo Hex(Err.Number), Err.Description, Err.Source
Err.Clear
On Error GoTo 0

' Asynchronous: onreadystatechange sees readyState reach 4; waitForResponse waits for it.
Dim states
Sub Changed
  states = states & x.readyState
End Sub
Set x = CreateObject("MSXML2.ServerXMLHTTP")
x.open "GET", base & "/text", True
Set x.onreadystatechange = GetRef("Changed")
x.send
WScript.Echo x.waitForResponse(30), Right(states, 1), x.status, x.responseText

' A request polled with WScript.Sleep, as scripts often do.
Set x.onreadystatechange = Nothing
x.open "POST", base & "/echo", True
x.send "async body"
Do While x.readyState <> 4
  WScript.Sleep 10
Loop
WScript.Echo x.responseText

' HTTPS with a certificate of the trusted test authority; a self-signed one is refused.
x.open "GET", trusted & "/text", False
x.send
WScript.Echo x.status, x.responseText
x.open "GET", selfSigned & "/text", False
On Error Resume Next
x.send
WScript.Echo Hex(Err.Number), Err.Description
Err.Clear
On Error GoTo 0
' SXH_OPTION_IGNORE_SERVER_SSL_CERT_ERROR_FLAGS, all of them.
x.setOption 2, 13056
x.open "GET", selfSigned & "/text", False
x.send
WScript.Echo x.status, x.responseText

' The certificate names 127.0.0.1, not localhost.
Set x = CreateObject("MSXML2.ServerXMLHTTP")
x.open "GET", Replace(trusted, "127.0.0.1", "localhost") & "/text", False
On Error Resume Next
x.send
WScript.Echo Hex(Err.Number), Err.Description
Err.Clear

On Error GoTo 0

' No server: the error ends the run, naming the address with its password masked.
x.open "GET", "http://ann:s3cret@127.0.0.1:1/", False
x.send
