program sieve;
{ Sieve of Eratosthenes over a Boolean array, repeated. }
uses SysUtils;

const
  Size = 1000000;
  Rounds = 8;
var
  Composite: array of Boolean;
  I, J, R, Count, Total: Integer;
begin
  Total := 0;
  SetLength(Composite, Size + 1);
  for R := 1 to Rounds do
  begin
    for I := 0 to Size do
      Composite[I] := False;
    Count := 0;
    for I := 2 to Size do
      if not Composite[I] then
      begin
        Inc(Count);
        J := I + I;
        while J <= Size do
        begin
          Composite[J] := True;
          J := J + I;
        end;
      end;
    Total := Total + Count;
  end;
  Writeln('checksum ' + IntToStr(Total));
end.
