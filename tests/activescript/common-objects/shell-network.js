// WScript.Network and WScript.Shell's additions from JScript.
var net = new ActiveXObject("WScript.Network");
WScript.Echo(String(net.UserName == WScript.Arguments(5)), String(net.ComputerName == WScript.Arguments(6)));
var sh = new ActiveXObject("WScript.Shell");
var home = sh.ExpandEnvironmentStrings("%HOME%");
WScript.Echo(sh.SpecialFolders("Desktop").replace(home, "~"), sh.SpecialFolders.Item("Templates").replace(home, "~"));
var all = [];
for (var e = new Enumerator(sh.SpecialFolders); !e.atEnd(); e.moveNext())
    all.push(e.item() == "" ? "-" : "+");
WScript.Echo(all.join(""));
try {
    sh.RegRead("HKLM\\Software\\Quillo");
} catch (err) {
    WScript.Echo(err.message);
}
