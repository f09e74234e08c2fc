' WScript.Network, and WScript.Shell's folders, environment and registry.
Set net = CreateObject("WScript.Network")
WScript.Echo TypeName(net), net.UserName = WScript.Arguments(5), net.ComputerName = WScript.Arguments(6), Len(net.UserDomain) > 0

Dim home
Set sh = CreateObject("WScript.Shell")
home = sh.ExpandEnvironmentStrings("%HOME%")
Function Short(p)
  Short = Replace(p, home, "~")
End Function
' Desktop comes from user-dirs.dirs, the others from their defaults.
WScript.Echo Short(sh.SpecialFolders("Desktop")), Short(sh.SpecialFolders("MyDocuments")), Short(sh.SpecialFolders("AppData"))
WScript.Echo Short(sh.SpecialFolders.Item("Startup")), "[" & sh.SpecialFolders("NetHood") & "]", sh.SpecialFolders.Count
sh.CurrentDirectory = WScript.Arguments(4)
WScript.Echo sh.CurrentDirectory = WScript.Arguments(4)
Set env = sh.Environment("Process")
env("QUILLO_SET_BY_SCRIPT") = "set"
WScript.Echo sh.ExpandEnvironmentStrings("%QUILLO_SET_BY_SCRIPT% %NO_SUCH_VARIABLE_HERE%"), sh.Environment("User")("QUILLO_SET_BY_SCRIPT")
On Error Resume Next
Set e = sh.Environment("Elsewhere")
WScript.Echo Err.Number
Err.Clear
v = sh.RegRead("HKCU\Software\Quillo\Value")
WScript.Echo Err.Number, Err.Description
Err.Clear
On Error GoTo 0
sh.RegWrite "HKCU\Software\Quillo\Value", 1, "REG_DWORD"
