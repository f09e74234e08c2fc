// The HTTP objects from JScript.
var base = WScript.Arguments(0);
var x = new ActiveXObject("MSXML2.XMLHTTP");
x.open("GET", base + "/text", false);
x.send();
WScript.Echo(x.status, x.statusText, x.responseText, x.getResponseHeader("X-Test"));

x.open("POST", base + "/json", false);
x.setRequestHeader("Content-Type", "application/json");
x.send('{"list": [1, 2], "ok": true}');
WScript.Echo(x.responseText);

// onreadystatechange as a function; WScript.Sleep lets the changes in.
var seen = [];
var a = new ActiveXObject("MSXML2.XMLHTTP.6.0");
a.open("GET", base + "/latin1", true);
a.onreadystatechange = function() {
    seen.push(a.readyState);
};
a.send();
while (a.readyState != 4)
    WScript.Sleep(10);
WScript.Echo(seen.join(","), a.responseText);

// An error is a JScript exception with the object's text.
var s = new ActiveXObject("MSXML2.ServerXMLHTTP");
s.setTimeouts(0, 5000, 5000, 300);
s.open("GET", base + "/slow", false);
try {
    s.send();
    WScript.Echo("no time-out");
} catch (e) {
    WScript.Echo("caught:", e.message);
}

var w = new ActiveXObject("WinHttp.WinHttpRequest.5.1");
w.Open("GET", base + "/missing", false);
w.Send();
WScript.Echo(w.Status, w.StatusText, w.ResponseText);
