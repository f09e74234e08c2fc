' Daily access report: reads the access log and the user list of a folder,
' counts events per user, action and hour, and writes report.txt beside them.
Option Explicit

Const DataDir = "@DATA@"
Const ForReading = 1
Const ErrBadEvent = 1001

Class UserStats
    Public Name, Department, QuotaKB
    Private logins, failures, bytes, actions

    Private Sub Class_Initialize
        logins = 0 : failures = 0 : bytes = 0
        Department = "(unknown)"
        QuotaKB = 0
        Set actions = CreateObject("Scripting.Dictionary")
    End Sub

    Public Sub Record(action, status, size)
        If action = "LOGIN" Then
            If status = "ok" Then logins = logins + 1 Else failures = failures + 1
        End If
        bytes = bytes + size
        actions(action) = actions(action) + 1
    End Sub

    Public Property Get Failed : Failed = failures : End Property
    Public Property Get KB : KB = Round(bytes / 1024, 1) : End Property

    Public Property Get OverQuota
        OverQuota = QuotaKB > 0 And KB > QuotaKB
    End Property

    Public Function Summary()
        Dim keys, i, parts()
        keys = SortedKeys(actions)
        ReDim parts(UBound(keys))
        For i = 0 To UBound(keys)
            parts(i) = LCase(keys(i)) & "=" & actions(keys(i))
        Next
        Summary = PadRight(Name, 7) & PadRight(Department, 13) & PadLeft(logins, 3) & PadLeft(failures, 3) & _
            PadLeft(FormatNumber(KB, 1), 10) & "  " & Join(parts, " ")
    End Function
End Class

Function PadRight(text, width)
    PadRight = Left(text & Space(width), width)
End Function

Function PadLeft(text, width)
    PadLeft = Right(Space(width) & text, width)
End Function

' The keys of a dictionary in ascending order (insertion sort).
Function SortedKeys(dict)
    Dim keys, i, j, k
    keys = dict.Keys
    For i = 1 To UBound(keys)
        k = keys(i)
        j = i - 1
        Do While j >= 0
            If keys(j) <= k Then Exit Do
            keys(j + 1) = keys(j)
            j = j - 1
        Loop
        keys(j + 1) = k
    Next
    SortedKeys = keys
End Function

' One event line into its fields; raises ErrBadEvent for a line that is none.
Function ParseEvent(line)
    Dim f, size
    f = Split(Trim(line), " ")
    If UBound(f) <> 5 Then Err.Raise vbObjectError + ErrBadEvent, "ParseEvent", "expected 6 fields, found " & (UBound(f) + 1)
    If Mid(f(0), 5, 1) <> "-" Or InStr(f(1), ":") <> 3 Then Err.Raise vbObjectError + ErrBadEvent, "ParseEvent", "no date and time"
    size = CLng(f(5))
    ParseEvent = Array(f(0), CInt(Left(f(1), 2)), f(2), UCase(f(3)), f(4), size)
End Function

' The language's errors by their number, the script's own by theirs above vbObjectError.
Function ErrorCode(number)
    If number >= vbObjectError And number < vbObjectError + 65536 Then
        ErrorCode = "own error " & (number - vbObjectError)
    Else
        ErrorCode = "error " & number
    End If
End Function

Function ReadLines(fso, path)
    Dim stream, lines, n
    Set stream = fso.OpenTextFile(path, ForReading)
    ReDim lines(-1)
    n = 0
    Do Until stream.AtEndOfStream
        ReDim Preserve lines(n)
        lines(n) = stream.ReadLine
        n = n + 1
    Loop
    stream.Close
    ReadLines = lines
End Function

Sub LoadUsers(fso, users)
    Dim lines, i, cols, u
    lines = ReadLines(fso, DataDir & "\users.csv")
    For i = 1 To UBound(lines)
        cols = Split(lines(i), ",")
        Set u = New UserStats
        u.Name = cols(0)
        u.Department = cols(1)
        u.QuotaKB = CLng(cols(2))
        users.Add u.Name, u
    Next
End Sub

Dim fso, users, hours, problems, lines, i, ev, u, key, out, total, errors, missing
Set fso = CreateObject("Scripting.FileSystemObject")
Set users = CreateObject("Scripting.Dictionary")
users.CompareMode = vbTextCompare
Set hours = CreateObject("Scripting.Dictionary")
Set problems = CreateObject("Scripting.Dictionary")

LoadUsers fso, users

' A file that is not there: the error is reported, not fatal.
On Error Resume Next
missing = ReadLines(fso, DataDir & "\no-such.log")
If Err.Number <> 0 Then problems.Add "no-such.log", "error " & Err.Number & " " & Err.Description
Err.Clear
On Error GoTo 0

lines = ReadLines(fso, DataDir & "\access.log")
total = 0
errors = 0
For i = 0 To UBound(lines)
    If Len(Trim(lines(i))) > 0 And Left(lines(i), 1) <> "#" Then
        On Error Resume Next
        ev = ParseEvent(lines(i))
        If Err.Number <> 0 Then
            errors = errors + 1
            problems.Add "line " & (i + 1), Err.Source & ": " & Err.Description & " (" & ErrorCode(Err.Number) & ")"
            Err.Clear
        Else
            On Error GoTo 0
            If Not users.Exists(ev(2)) Then
                Set u = New UserStats
                u.Name = ev(2)
                users.Add ev(2), u
            End If
            users(ev(2)).Record ev(3), ev(4), ev(5)
            hours(ev(1)) = hours(ev(1)) + 1
            total = total + 1
        End If
        On Error GoTo 0
    End If
Next

Set out = fso.CreateTextFile(DataDir & "\report.txt", True)
out.WriteLine "Access report for " & fso.GetFileName(DataDir & "\access.log")
out.WriteLine String(40, "=")
out.WriteLine total & " events, " & errors & " lines skipped, " & users.Count & " users"
out.WriteLine
out.WriteLine "user   department   ok bad        KB  actions"
For Each key In SortedKeys(users)
    out.WriteLine users(key).Summary()
Next
out.WriteLine
out.WriteLine "Per department:"
Dim departments, dept
Set departments = CreateObject("Scripting.Dictionary")
For Each key In users.Keys
    Set u = users(key)
    dept = u.Department
    If departments.Exists(dept) Then
        departments(dept) = departments(dept) + u.KB
    Else
        departments.Add dept, u.KB
    End If
Next
For Each dept In SortedKeys(departments)
    out.WriteLine "  " & PadRight(dept, 12) & PadLeft(FormatNumber(departments(dept), 1), 10) & " KB"
Next
out.WriteLine
out.WriteLine "Busiest hours:"
For Each key In SortedKeys(hours)
    out.WriteLine "  " & Right("0" & key, 2) & ":00 " & String(hours(key), "*") & " " & hours(key)
Next
out.WriteLine
out.WriteLine "Attention:"
For Each key In SortedKeys(users)
    Set u = users(key)
    If u.Failed >= 3 Then out.WriteLine "  " & u.Name & ": " & u.Failed & " failed logins"
    If u.OverQuota Then out.WriteLine "  " & u.Name & ": " & FormatNumber(u.KB, 1) & " KB over a quota of " & u.QuotaKB & " KB"
    If u.Department = "(unknown)" Then out.WriteLine "  " & u.Name & ": not in users.csv"
Next
For Each key In problems
    out.WriteLine "  " & key & ": " & problems(key)
Next
out.Close
