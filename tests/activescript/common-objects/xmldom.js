// MSXML2.DOMDocument from JScript: an address, Enumerator, building and save.
var base = WScript.Arguments(0), work = WScript.Arguments(4);
var d = new ActiveXObject("MSXML2.DOMDocument");
d.async = false;
WScript.Echo(d.load(base + "/xml"), d.documentElement.nodeName);
d.setProperty("SelectionLanguage", "XPath");
d.setProperty("SelectionNamespaces", "xmlns:i='urn:items'");
var names = [];
for (var e = new Enumerator(d.selectNodes("//i:item")); !e.atEnd(); e.moveNext())
    names.push(e.item().getAttribute("n") + "=" + e.item().text);
WScript.Echo(names.join(" "), d.selectNodes("//i:item").item(1).text);

var n = new ActiveXObject("MSXML2.DOMDocument.6.0");
n.appendChild(n.createProcessingInstruction("xml", "version=\"1.0\""));
var root = n.createElement("notes");
n.appendChild(root);
var note = n.createElement("note");
note.setAttribute("when", "today");
note.text = "Tee & Kuchen";
root.appendChild(note);
root.appendChild(n.createComment(" end "));
n.save(work + "/notes.xml");
var back = new ActiveXObject("MSXML2.DOMDocument.6.0");
back.async = false;
WScript.Echo(back.load(work + "/notes.xml"), back.documentElement.childNodes.length,
             back.selectSingleNode("/notes/note/@when").value, back.selectSingleNode("//note").text,
             back.documentElement.lastChild.nodeTypeString);
try {
    back.selectNodes("//note[");
} catch (e) {
    WScript.Echo("XPath error caught");
}
WScript.Echo(back.loadXML("<a><b></a>"), back.parseError.line, back.parseError.linepos > 0);
