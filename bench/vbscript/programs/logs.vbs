' An admin script: lines of a web server's log parsed into a Dictionary of
' counts per host and status, and a record object per path.
Class PathStats
  Public Path, Hits, Bytes, Errors

  Public Sub Add(size, status)
    Hits = Hits + 1
    Bytes = Bytes + size
    If status >= 400 Then Errors = Errors + 1
  End Sub

  Public Property Get Average
    Average = Bytes \ Hits
  End Property
End Class

Dim paths, methods, codes, lines(59999), i, n
paths = Array("/", "/index.html", "/login", "/api/items", "/api/orders", "/static/app.js", "/static/site.css", "/favicon.ico", "/report", "/admin")
methods = Array("GET", "GET", "GET", "POST", "PUT")
codes = Array(200, 200, 200, 304, 404, 500, 200, 302)
For i = 0 To 59999
  n = (i * 7919) Mod 10007
  lines(i) = "2026-12-" & Right("0" & (1 + i Mod 28), 2) & " " & Right("0" & (i Mod 24), 2) & ":" & Right("0" & (n Mod 60), 2) & _
             " host" & (n Mod 37) & " " & methods(n Mod 5) & " " & paths((n \ 5) Mod 10) & "?id=" & n & " " & codes(n Mod 8) & " " & (n * 13) Mod 5000
Next

Dim hosts, statuses, stats, fields, host, url, q, status, size, rec, k, keys, total, j, tmp
Set hosts = CreateObject("Scripting.Dictionary")
Set statuses = CreateObject("Scripting.Dictionary")
Set stats = CreateObject("Scripting.Dictionary")
For i = 0 To UBound(lines)
  fields = Split(lines(i), " ")
  If UBound(fields) = 6 Then
    host = fields(2)
    url = fields(4)
    q = InStr(url, "?")
    If q > 0 Then url = Left(url, q - 1)
    status = CInt(fields(5))
    size = CLng(fields(6))
    If hosts.Exists(host) Then
      hosts(host) = hosts(host) + 1
    Else
      hosts.Add host, 1
    End If
    statuses(status) = statuses(status) + 1
    If Not stats.Exists(url) Then
      Set rec = New PathStats
      rec.Path = url
      rec.Hits = 0
      rec.Bytes = 0
      rec.Errors = 0
      stats.Add url, rec
    End If
    stats(url).Add size, status
  End If
Next

' The report: paths in order, with their counts.
keys = stats.Keys
For i = 1 To UBound(keys)
  tmp = keys(i)
  j = i - 1
  Do While j >= 0
    If keys(j) <= tmp Then Exit Do
    keys(j + 1) = keys(j)
    j = j - 1
  Loop
  keys(j + 1) = tmp
Next
total = 0
For Each k In keys
  Set rec = stats(k)
  total = (total * 31 + rec.Hits * 7 + rec.Average + rec.Errors) Mod 1000003
Next
For Each k In hosts.Keys
  total = (total + Len(k) * hosts(k)) Mod 1000003
Next
WScript.Echo "checksum " & total & " " & hosts.Count & " " & statuses(200) & " " & statuses(404) & " " & keys(0) & " " & keys(UBound(keys))
