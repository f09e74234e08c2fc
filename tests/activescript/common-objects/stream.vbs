' ADODB.Stream: charsets, byte-order marks, binary reads and writes, files.
work = WScript.Arguments(4)
Function Bytes(s)
  ' The bytes from the position on, in hex.
  Dim b, i, out
  b = s.Read
  If IsNull(b) Then Bytes = "" : Exit Function
  For i = 0 To UBound(b)
    out = out & Right("0" & Hex(b(i)), 2) & " "
  Next
  Bytes = Trim(out)
End Function
Function Dump(s)
  ' A text stream's bytes: as binary from the start.
  s.Position = 0
  s.Type = 1
  Dump = Bytes(s)
  s.Position = 0
  s.Type = 2
End Function

Set s = CreateObject("ADODB.Stream")
WScript.Echo TypeName(s), s.Type, s.Charset, s.State, s.LineSeparator
s.Open
s.WriteText "Aé"
WScript.Echo s.Size, s.Position, s.EOS, Dump(s)
s.Close

For Each cs In Array("utf-8", "windows-1252", "iso-8859-1", "us-ascii", "unicodeFFFE")
  s.Open
  s.Charset = cs
  s.WriteText "é€!"
  WScript.Echo cs, s.Size, Dump(s)
  s.Charset = cs
  WScript.Echo s.ReadText
  s.Close
Next

' Lines: WriteText with adWriteLine, ReadText(adReadLine), SkipLine.
s.Open
s.Charset = "utf-8"
s.WriteText "one", 1
s.WriteText "two", 1
s.WriteText "three"
s.Position = 0
WScript.Echo s.ReadText(-2) & "|" & s.ReadText(2) & "|" & s.ReadText(-2) & "|" & s.ReadText & "|" & s.EOS
s.Position = 0
s.SkipLine
WScript.Echo s.ReadText(-2)
s.LineSeparator = 10
s.Position = 0
WScript.Echo Len(s.ReadText(-2))
s.Close

' Binary: Write, Read, Position, SetEOS, CopyTo.
Set b = CreateObject("ADODB.Stream")
b.Type = 1
b.Open
b.Write Array(1, 2, 3, 4, 5)
b.Position = 1
WScript.Echo Bytes(b), b.EOS
b.Position = 3
b.SetEOS
WScript.Echo b.Size
b.Position = 0
Set c = CreateObject("ADODB.Stream")
c.Type = 1
c.Open
b.CopyTo c, 2
c.Position = 0
WScript.Echo Bytes(c)

' Files: SaveToFile refuses to overwrite unless told; LoadFromFile reads bytes back.
s.Open
s.Charset = "utf-8"
s.WriteText "saved"
s.SaveToFile work & "/s.txt"
On Error Resume Next
s.SaveToFile work & "/s.txt"
WScript.Echo Hex(Err.Number), Err.Description, Err.Source
Err.Clear
On Error GoTo 0
s.WriteText " again"
s.SaveToFile work & "/s.txt", 2
s.Close
b.Close
b.Open
b.LoadFromFile work & "/s.txt"
WScript.Echo b.Size, b.Position
b.Type = 2
b.Charset = "utf-8"
WScript.Echo b.ReadText

' The byte functions on what a binary read gives, byte by byte.
Set c = CreateObject("ADODB.Stream")
c.Open
c.Charset = "utf-8"
c.WriteText "Hi!"
c.Position = 0
c.Type = 1
data = c.Read
h = ""
t = ""
For i = 1 To LenB(data)
  h = h & AscB(MidB(data, i, 1)) & " "
  If i > 3 Then t = t & Chr(AscB(MidB(data, i, 1)))
Next
WScript.Echo LenB(data), Trim(h), t, InStrB(data, ChrB(105)), InStrB(2, data, ChrB(&HEF)), LenB(LeftB(data, 5)), AscB(RightB(data, 1)), AscW(MidB(data, 4, 2))
' & and CStr read it as a string of its bytes.
WScript.Echo LenB(CStr(data)), LenB("x" & data), AscB(MidB(data & "", 4, 1)), LenB(CStr(MidB(data, 1, 5))), CStr(data) = "" & data
c.Close

' Errors: a closed stream; text calls on a binary stream; an unknown charset.
On Error Resume Next
x = s.Size
WScript.Echo Hex(Err.Number), Err.Description
Err.Clear
b.Close
b.Type = 1
b.Open
b.WriteText "x"
WScript.Echo Hex(Err.Number), Err.Description
Err.Clear
b.Charset = "no-such-charset"
WScript.Echo Hex(Err.Number)
Err.Clear
b.LoadFromFile work & "/missing.txt"
WScript.Echo Hex(Err.Number), Err.Description
Err.Clear
b.LoadFromFile work
WScript.Echo Hex(Err.Number)
