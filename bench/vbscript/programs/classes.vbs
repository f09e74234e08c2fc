' Class instances: method calls, Property Get/Let, public fields, objects in an array.
Class Account
  Private balance_
  Public Name, Ops

  Private Sub Class_Initialize
    balance_ = 0
    Ops = 0
  End Sub

  Public Property Get Balance
    Balance = balance_
  End Property

  Public Property Let Balance(v)
    balance_ = v
  End Property

  Public Sub Deposit(amount)
    balance_ = balance_ + amount
    Ops = Ops + 1
  End Sub

  Public Function Withdraw(amount)
    If amount <= balance_ Then
      balance_ = balance_ - amount
      Withdraw = True
    Else
      Withdraw = False
    End If
    Ops = Ops + 1
  End Function
End Class

Class Point
  Public X, Y

  Public Function Dist2(other)
    Dist2 = (X - other.X) * (X - other.X) + (Y - other.Y) * (Y - other.Y)
  End Function
End Class

Dim accounts(99), i, a, refused, total, p, q, d
For i = 0 To 99
  Set accounts(i) = New Account
  accounts(i).Name = "acct" & i
Next
refused = 0
For i = 1 To 1000000
  Set a = accounts(i Mod 100)
  a.Deposit i Mod 50
  If Not accounts((i * 7) Mod 100).Withdraw(i Mod 30) Then refused = refused + 1
Next
total = 0
For i = 0 To 99
  accounts(i).Balance = accounts(i).Balance + 1
  total = total + accounts(i).Balance + accounts(i).Ops + Len(accounts(i).Name)
Next
Set p = New Point
Set q = New Point
d = 0
For i = 1 To 500000
  p.X = i Mod 100
  p.Y = i Mod 37
  q.X = i Mod 13
  q.Y = i Mod 51
  d = (d + p.Dist2(q)) Mod 1000003
Next
WScript.Echo "checksum " & refused & " " & total & " " & d
