program string_routines;
{ String routines in a loop: Pos, Copy, UpperCase, StringReplace, IntToStr,
  StrToInt, Length and character access. }
uses SysUtils;

const
  Rounds = 600000;
var
  I, P, Total: Integer;
  Line, Key, Value, Upper: string;
begin
  Total := 0;
  for I := 1 to Rounds do
  begin
    Line := 'item' + IntToStr(I mod 997) + '=value-' + IntToStr(I) + '-end';
    P := Pos('=', Line);
    Key := Copy(Line, 1, P - 1);
    Value := Copy(Line, P + 1, Length(Line) - P);
    Upper := UpperCase(Key);
    Value := StringReplace(Value, '-', '+', [rfReplaceAll]);
    P := Pos('+end', Value);
    Total := (Total + Length(Upper) + P + StrToInt(Copy(Key, 5, Length(Key) - 4)) +
      Ord(Upper[1]) + Ord(Value[Length(Value) - 3])) mod 1000000007;
  end;
  Writeln('checksum ' + IntToStr(Total));
end.
