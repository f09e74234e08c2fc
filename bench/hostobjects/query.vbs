' Loads Arguments(0) and prints how many nodes the XPath Arguments(1) selects.
Set d = CreateObject("MSXML2.DOMDocument.6.0")
d.async = False
If Not d.load(WScript.Arguments(0)) Then
  WScript.Echo d.parseError.reason
  WScript.Quit 1
End If
WScript.Echo d.selectNodes(WScript.Arguments(1)).length
