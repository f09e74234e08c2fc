Class Account
  Private mBalance
  Public Owner
  Private Sub Class_Initialize()
    mBalance = 0
  End Sub
  Public Property Get Balance()
    Balance = mBalance
  End Property
  Public Property Let Balance(value)
    If value < 0 Then Err.Raise 5
    mBalance = value
  End Property
  Public Sub Deposit(amount)
    mBalance = mBalance + amount
  End Sub
  Public Function Describe()
    Describe = Owner & ": " & mBalance
  End Function
End Class

Dim acc
Set acc = New Account
acc.Owner = "Ann"
acc.Deposit 50
acc.Balance = acc.Balance + 25
WScript.Echo acc.Describe()
WScript.Echo TypeName(acc), IsObject(acc)
Dim other
Set other = acc
other.Deposit 5
WScript.Echo acc.Balance, other Is acc
Set other = Nothing
WScript.Echo other Is Nothing
With acc
  .Owner = "Bob"
  WScript.Echo .Describe()
End With
On Error Resume Next
acc.Balance = -1
WScript.Echo Err.Number, Err.Description, acc.Balance
On Error GoTo 0
acc.Missing
