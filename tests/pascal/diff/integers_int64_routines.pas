program integers_int64_routines;
{ Standard routines and operators on Int64 values beyond 32 bits: Abs, Sqr, Odd,
  Inc/Dec by large steps, Succ/Pred, bitwise operators and shifts, IntToHex and
  Format of 64-bit values, conversion to Double and back to Integer. }
uses SysUtils;

var
  I64, J64: Int64;
  I: Integer;
  D: Double;
begin
  I64 := -5000000000;
  Writeln('Abs ' + IntToStr(Abs(I64)));
  I64 := 3000000000;
  Writeln('Sqr ' + IntToStr(Sqr(I64)));
  I64 := 5000000001;
  if Odd(I64) then
    Writeln('5000000001 odd')
  else
    Writeln('5000000001 even');
  I64 := -1;
  Writeln('shifts ' + IntToStr(I64 shr 60) + ' ' + IntToStr(I64 shl 40));
  I64 := 10;
  Inc(I64, 5000000000);
  Writeln('Inc ' + IntToStr(I64));
  Dec(I64, 6000000000);
  Writeln('Dec ' + IntToStr(I64));
  I64 := Succ(I64);
  Writeln('Succ/Pred ' + IntToStr(I64) + ' ' + IntToStr(Pred(I64)));
  I64 := 6000000000;
  J64 := 7;
  Writeln('ops ' + IntToStr(I64 div J64) + ' ' + IntToStr(I64 mod J64) + ' ' +
    IntToStr(I64 and $FFFF) + ' ' + IntToStr(I64 or 1) + ' ' + IntToStr(I64 xor J64) + ' ' +
    IntToStr(not I64));
  D := I64 / J64;
  Writeln('quotient ' + FloatToStr(D));
  I64 := High(Int64);
  D := I64;
  Writeln('High to Double ' + FloatToStr(D));
  I := 5;
  I64 := I64 - I;
  Writeln('minus Integer ' + IntToStr(I64));
  Writeln(Format('Format %d|%15d|%-21d|', [I64, I64, -I64]));
  I64 := 4294967296;
  I := I64;
  Writeln('to Integer ' + IntToStr(I) + ' ' + IntToStr(Integer(I64 + 7)));
  if I64 > 4294967295 then
    Writeln('compares above 32 bits');

  I64 := -1;
  Writeln('IntToHex ' + IntToHex(I64, 1) + ' ' + IntToHex(I64, 20));
  I64 := 1099511627776;
  Writeln('IntToHex 2^40 ' + IntToHex(I64, 12) + ' ' + IntToHex(I64, 1));
  I64 := $123456789ABC;
  Writeln('IntToHex literal ' + IntToHex(I64, 4) + ' Format ' + Format('%x', [I64]));
  I := -1;
  Writeln('Integer IntToHex ' + IntToHex(I, 1) + ' Format ' + Format('%x', [I]));
end.
