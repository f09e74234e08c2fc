' MSXML2.DOMDocument: loading, XPath with namespaces, editing, parse errors, save.
fixtures = WScript.Arguments(3)
work = WScript.Arguments(4)
Set d = CreateObject("MSXML2.DOMDocument.6.0")
d.async = False
WScript.Echo TypeName(d), d.load(fixtures & "/books.xml"), d.parseError.errorCode
d.setProperty "SelectionNamespaces", "xmlns:b='urn:books' xmlns:p='urn:price'"
Set root = d.documentElement
WScript.Echo root.nodeName, root.namespaceURI, root.childNodes.length, d.childNodes.length
WScript.Echo d.selectNodes("//b:book").length, d.selectNodes("//b:book[@lang='en']").length
WScript.Echo d.selectSingleNode("//b:book[@id='b2']/b:title").text
WScript.Echo d.selectSingleNode("//b:book[3]/b:title").text, d.selectSingleNode("//b:book[3]/b:title").firstChild.nodeType
WScript.Echo d.selectSingleNode("//p:price[@currency='GBP']").text, d.selectSingleNode("//p:price").prefix
WScript.Echo TypeName(d.selectSingleNode("//b:nothing"))
For Each book In d.selectNodes("/b:catalog/b:book")
  WScript.Echo book.getAttribute("id"), book.attributes.length, book.selectSingleNode("p:price").getAttribute("currency")
Next
WScript.Echo IsNull(root.getAttribute("missing")), root.firstChild.nodeName

' Building: elements, attributes, text, insertBefore, removeChild.
Set book = d.createNode(1, "book", "urn:books")
book.setAttribute "id", "b0"
Set t = d.createNode(1, "title", "urn:books")
t.appendChild d.createTextNode("A < B & C")
book.appendChild t
root.insertBefore book, root.firstChild
WScript.Echo root.childNodes.length, root.childNodes.item(0).getAttribute("id"), root.firstChild.namespaceURI, root.firstChild.firstChild.firstChild.xml
Set gone = root.removeChild(d.selectSingleNode("//b:book[@id='b2']"))
WScript.Echo gone.getAttribute("id"), d.selectNodes("//b:book").length, gone.parentNode Is Nothing
Set a = d.createAttribute("checked")
a.value = "yes"
book.setAttributeNode a
WScript.Echo book.getAttribute("checked"), book.attributes.getNamedItem("checked").nodeType
book.removeAttribute "checked"
WScript.Echo book.attributes.length

' save and load again: what was changed is there.
d.save work & "/out.xml"
Set e = CreateObject("MSXML2.DOMDocument.6.0")
e.async = False
WScript.Echo e.load(work & "/out.xml")
e.setProperty "SelectionNamespaces", "xmlns:b='urn:books'"
WScript.Echo e.selectNodes("//b:book").length, e.selectSingleNode("//b:book[@id='b0']/b:title").text

' loadXML and xml.
Set m = CreateObject("Microsoft.XMLDOM")
WScript.Echo m.loadXML("<a><b x='1'>t</b><c/></a>"), m.xml = "<a><b x=""1"">t</b><c/></a>" & vbCrLf
m.documentElement.lastChild.text = "new"
WScript.Echo m.documentElement.xml

' Parse errors: the code, the reason, where it is.
WScript.Echo d.load(fixtures & "/broken.xml"), Hex(d.parseError.errorCode), d.parseError.line, d.parseError.srcText
WScript.Echo Replace(d.parseError.reason, vbCrLf, "[CRLF]")
WScript.Echo d.documentElement Is Nothing
WScript.Echo m.loadXML(""), Hex(m.parseError.errorCode), Replace(m.parseError.reason, vbCrLf, "[CRLF]")
WScript.Echo m.load(work & "/no-such.xml"), Hex(m.parseError.errorCode), m.load(work), Hex(m.parseError.errorCode)

' External entities are not read (nor fetched) unless resolveExternals is set; an entity bomb is refused.
m.async = False
WScript.Echo m.loadXML("<!DOCTYPE a [<!ENTITY x SYSTEM ""file://" & fixtures & "/secret.txt"">]><a>[&x;]</a>"), m.documentElement.text
WScript.Echo m.loadXML("<!DOCTYPE a [<!ENTITY x SYSTEM """ & WScript.Arguments(0) & "/text"">]><a>[&x;]</a>"), m.documentElement.text
bomb = "<!DOCTYPE l [<!ENTITY e0 ""xxxxxxxxxx"">"
For i = 1 To 9
  bomb = bomb & "<!ENTITY e" & i & " """ & Replace(Space(10), " ", "&e" & (i - 1) & ";") & """>"
Next
WScript.Echo m.loadXML(bomb & "]><l>&e9;</l>"), m.documentElement Is Nothing
m.resolveExternals = True
WScript.Echo m.loadXML("<!DOCTYPE a [<!ENTITY x SYSTEM ""file://" & fixtures & "/secret.txt"">]><a>[&x;]</a>"), m.documentElement.text
