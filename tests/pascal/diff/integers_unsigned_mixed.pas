program integers_unsigned_mixed;
{ Unsigned and small types mixed with signed ones: comparisons widen both sides,
  conversions to Int64 and Double keep the unsigned value, shifts on unsigned
  values are logical, and hexadecimal text of large unsigned values. }
uses SysUtils;

function B(V: Boolean): string;
begin
  if V then
    Result := 'T'
  else
    Result := 'F';
end;

var
  C, C2: Cardinal;
  I: Integer;
  I64: Int64;
  D: Double;
  W: Word;
  By: Byte;
  SI: ShortInt;
begin
  C := 4000000000;
  I := -1;
  Writeln('Cardinal vs Integer ' + B(C > I) + B(I < C) + B(C = 4000000000) + B(C > 2147483647));
  I64 := C;
  Writeln('to Int64 ' + IntToStr(I64) + ' plus one ' + IntToStr(I64 + 1));
  D := C;
  Writeln('to Double ' + FloatToStr(D));
  C2 := 3;
  Writeln('Cardinal compare ' + B(C > C2) + B(C2 < C) + B(C >= C));
  C := $80000000;
  C := C shr 31;
  Writeln('shr on Cardinal ' + IntToStr(C));
  C := $FFFFFFFF;
  Writeln('max hex ' + IntToHex(C, 8) + ' shr 4 ' + IntToStr(C shr 4) + ' div 16 ' + IntToStr(C div 16));
  C := 4000000000;
  I64 := C;
  I64 := I64 * 2;
  Writeln('widened product ' + IntToStr(I64));
  C := 10;
  I := 3;
  I64 := C - I;
  Writeln('small difference ' + IntToStr(I64));

  W := 60000;
  I := -5;
  Writeln('Word vs negative ' + B(W > I) + B(I < W));
  I := W;
  Writeln('Word to Integer ' + IntToStr(I));
  D := W;
  Writeln('Word to Double ' + FloatToStr(D));
  By := 200;
  SI := -100;
  Writeln('Byte vs ShortInt ' + B(By > SI) + ' sum ' + IntToStr(By + SI) + ' product ' +
    IntToStr(By * SI));
  I := By;
  Writeln('Byte to Integer ' + IntToStr(I) + ' negated ' + IntToStr(-By));
  SI := -128;
  I := SI;
  Writeln('ShortInt to Integer ' + IntToStr(I) + ' abs ' + IntToStr(Abs(I)));
  D := SI;
  Writeln('ShortInt to Double ' + FloatToStr(D));
end.
