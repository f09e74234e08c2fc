program exceptions_div_zero;
{ Integer division by zero outside any try block is a runtime error that ends the
  program; the output before it stays. }
uses SysUtils;

var
  A, B, I: Integer;
begin
  A := 10;
  B := 3;
  for I := 1 to 4 do
  begin
    Writeln(IntToStr(A) + ' div ' + IntToStr(B) + ' = ' + IntToStr(A div B));
    Dec(B);
  end;
  Writeln('not reached');
end.
