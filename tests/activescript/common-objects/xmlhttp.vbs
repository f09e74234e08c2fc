' MSXML2.XMLHTTP and its aliases against the test server (Arguments(0)).
base = WScript.Arguments(0)
For Each id In Array("MSXML2.XMLHTTP", "MSXML2.XMLHTTP.3.0", "MSXML2.XMLHTTP.6.0", "Microsoft.XMLHTTP")
  Set x = CreateObject(id)
  x.open "GET", base & "/text", False
  x.send
  WScript.Echo id, x.readyState, x.status, x.statusText, x.responseText, x.getResponseHeader("X-Test")
Next

' A form and a JSON body, with a header of the script's own.
Set x = CreateObject("MSXML2.XMLHTTP")
x.open "POST", base & "/echo", False
x.setRequestHeader "Content-Type", "application/x-www-form-urlencoded"
x.setRequestHeader "X-Custom", "mine"
x.send "name=J%C3%B6rg&city=Z%C3%BCrich"
WScript.Echo x.responseText
x.open "POST", base & "/json", False
x.setRequestHeader "Content-Type", "application/json"
x.send "{""n"": 3, ""s"": ""€""}"
WScript.Echo x.status, x.getResponseHeader("Content-Type"), x.responseText
' A string body without a Content-Type goes as UTF-8 text.
x.open "PUT", base & "/echo", False
x.send "größe"
WScript.Echo x.responseText

' A DOMDocument as the body goes as its XML, in UTF-8.
Set body = CreateObject("MSXML2.DOMDocument")
body.loadXML "<order><item>Käse</item></order>"
x.open "POST", base & "/echo", False
x.send body
WScript.Echo Replace(x.responseText, vbCrLf, "[CRLF]")

' Redirects are followed; a 303 turns the POST into a GET.
x.open "GET", base & "/redirect", False
x.send
WScript.Echo x.status, x.responseText
x.open "POST", base & "/see-other", False
x.send "dropped"
WScript.Echo x.status, x.responseText

' A 404 is a response, not an error.
x.open "GET", base & "/missing", False
x.send
WScript.Echo x.status, x.statusText, x.responseText

' gzip is unpacked; a windows-1252 body is decoded by its charset.
x.open "GET", base & "/gzip", False
x.send
WScript.Echo x.responseText, x.getResponseHeader("Content-Encoding")
x.open "GET", base & "/latin1", False
x.send
WScript.Echo x.responseText, UBound(x.responseBody) + 1, x.responseBody(3), x.responseBody(5)

' responseXML parses an XML answer.
x.open "GET", base & "/xml", False
x.send
Set doc = x.responseXML
doc.setProperty "SelectionNamespaces", "xmlns:i='urn:items'"
WScript.Echo doc.documentElement.nodeName, doc.selectNodes("//i:item").length, doc.selectSingleNode("//i:item[@n='2']").text

' All headers: one "Name: value" line each.
x.open "GET", base & "/text", False
x.send
h = x.getAllResponseHeaders
WScript.Echo InStr(h, "X-Test: yes" & vbCrLf) > 0, InStr(h, "Content-Length: 5" & vbCrLf) > 0, Right(h, 2) = vbCrLf

' Credentials in open.
x.open "GET", base & "/auth", False, "ann", "s3cret"
x.send
WScript.Echo x.status, x.responseText

' Before send there is no status yet.
x.open "GET", base & "/text", False
On Error Resume Next
s = x.status
WScript.Echo Hex(Err.Number), Err.Description
Err.Clear
On Error GoTo 0
