program integers_divmod_shift;
{ div and mod with every sign combination, shifts, bitwise operators, Odd, Abs, Sqr,
  hexadecimal literals and operator precedence. }
uses SysUtils;

const
  Nums: array[0..7] of Integer = (7, -7, 6, -6, 1, 0, 13, -13);
  Dens: array[0..5] of Integer = (2, -2, 3, -3, 7, 1);
var
  I, J, N, D, X: Integer;
  Line: string;
begin
  for I := Low(Nums) to High(Nums) do
  begin
    Line := '';
    for J := Low(Dens) to High(Dens) do
    begin
      N := Nums[I];
      D := Dens[J];
      Line := Line + IntToStr(N) + '/' + IntToStr(D) + '=' + IntToStr(N div D) + ',' +
        IntToStr(N mod D) + ' ';
    end;
    Writeln(Line);
  end;
  N := Low(Integer);
  D := 10;
  Writeln('Low div 10 ' + IntToStr(N div D) + ' mod ' + IntToStr(N mod D));
  N := MaxInt;
  D := -1;
  Writeln('MaxInt div -1 ' + IntToStr(N div D) + ' mod ' + IntToStr(N mod D));

  X := 1;
  for I := 0 to 31 do
    if I mod 4 = 3 then
      Writeln('1 shl ' + IntToStr(I) + ' = ' + IntToStr(X shl I));
  X := -16;
  Writeln('-16 shr 2 = ' + IntToStr(X shr 2));
  X := -1;
  Writeln('-1 shr 28 = ' + IntToStr(X shr 28));
  X := $7F00;
  Writeln('$7F00 shr 8 = ' + IntToStr(X shr 8) + ', shl 20 = ' + IntToStr(X shl 20));
  X := 5;
  Writeln('5 shl 0 = ' + IntToStr(X shl 0) + ', 5 shr 0 = ' + IntToStr(X shr 0));

  X := $F0F0;
  Writeln('and ' + IntToStr(X and $FF00) + ' or ' + IntToStr(X or $000F) + ' xor ' +
    IntToStr(X xor $FFFF) + ' not ' + IntToStr(not X));
  X := 0;
  Writeln('not 0 = ' + IntToStr(not X));
  X := -6;
  Writeln('-6 and 7 = ' + IntToStr(X and 7) + ', -6 or 1 = ' + IntToStr(X or 1));

  for I := -3 to 3 do
    if Odd(I) then
      Writeln(IntToStr(I) + ' odd, abs ' + IntToStr(Abs(I)) + ', sqr ' + IntToStr(Sqr(I)))
    else
      Writeln(IntToStr(I) + ' even, abs ' + IntToStr(Abs(I)) + ', sqr ' + IntToStr(Sqr(I)));

  Writeln('hex ' + IntToStr($10) + ' ' + IntToStr($ff) + ' ' + IntToStr($FFFF) + ' ' + IntToStr($7FFFFFFF));
  Writeln('precedence ' + IntToStr(2 + 3 * 4) + ' ' + IntToStr((2 + 3) * 4) + ' ' +
    IntToStr(20 - 6 - 4) + ' ' + IntToStr(100 div 10 div 5) + ' ' + IntToStr(-2 * -3) + ' ' +
    IntToStr(7 - -3) + ' ' + IntToStr(1 + 2 shl 3) + ' ' + IntToStr(17 mod 5 * 3) + ' ' +
    IntToStr(-7 div 2 + 7 mod -2) + ' ' + IntToStr(2 * 3 and 6));
end.
