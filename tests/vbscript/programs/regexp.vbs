' The RegExp object: Test, Replace, Execute with Matches and SubMatches.
Dim re, m, ms, s
Set re = New RegExp
re.Pattern = "(\w+)@(\w+)\.com"
s = "Mail ann@example.com or BOB@test.com today"
WScript.Echo re.Test(s), re.Global, TypeName(re)
Set ms = re.Execute(s)
WScript.Echo ms.Count, ms(0).Value, ms(0).FirstIndex, ms(0).Length
re.Global = True
Set ms = re.Execute(s)
For Each m In ms
  WScript.Echo m.FirstIndex, m, m.SubMatches.Count, m.SubMatches(0), m.SubMatches(1)
Next
WScript.Echo re.Replace(s, "$2:$1")
re.Pattern = "o"
WScript.Echo re.Replace("foo boo", "0"), re.Replace("ab", "[$&$$]")
re.Global = False
WScript.Echo re.Replace("foo boo", "0")
re.Pattern = "straße"
re.IgnoreCase = True
WScript.Echo re.Test("STRASSE"), re.Test("Straße")
re.Pattern = "é+"
re.Global = True
Set ms = re.Execute("caféé thé")
WScript.Echo ms.Count, ms(0).FirstIndex, ms(0).Length, ms(1).FirstIndex
re.Pattern = "^\d+$"
re.Multiline = True
WScript.Echo re.Execute("12" & vbLf & "x" & vbLf & "345").Count
re.Pattern = "(a)|(b)"
WScript.Echo IsEmpty(re.Execute("b")(0).SubMatches(0)), re.Execute("b")(0).SubMatches(1)
re.Pattern = "x*"
WScript.Echo re.Replace("abc", "-")
Function Shout(match, word, pos, source)
  Shout = UCase(word) & "@" & pos & "/" & Len(source)
End Function
re.Pattern = "(\w+)"
WScript.Echo re.Replace("ab cd", GetRef("Shout"))
re.Pattern = "(unclosed"
WScript.Echo re.Test("x")
