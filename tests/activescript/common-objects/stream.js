// The download scripts do: responseBody into an ADODB.Stream, saved to a file.
var base = WScript.Arguments(0), work = WScript.Arguments(4);
var x = new ActiveXObject("MSXML2.ServerXMLHTTP.6.0");
x.open("GET", base + "/latin1", false);
x.send();
var s = new ActiveXObject("ADODB.Stream");
s.Type = 1;
s.Open();
s.Write(x.responseBody);
s.SaveToFile(work + "/download.bin", 2);
s.Close();

var t = new ActiveXObject("ADODB.Stream");
t.Open();
t.Type = 2;
t.Charset = "windows-1252";
t.LoadFromFile(work + "/download.bin");
WScript.Echo(t.Size, t.ReadText());
t.Close();

// A stream as the body of a request.
var body = new ActiveXObject("ADODB.Stream");
body.Open();
body.Charset = "utf-8";
body.WriteText("from a stream");
body.Position = 3;
x.open("POST", base + "/echo", false);
x.setRequestHeader("Content-Type", "text/plain; charset=utf-8");
x.send(body);
WScript.Echo(x.responseText);
