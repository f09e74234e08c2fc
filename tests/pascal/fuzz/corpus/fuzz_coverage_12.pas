program reals_conversions;
{ Double values to text with FloatToStr, and Round (banker's), Trunc, Int, Frac,
  Sqrt, Abs, Sqr, StrToFloat. Every value is stored in a Double before use. }
uses SysUtils;

procedure Show(const Name: string; V: Double);
begin
  Writeln(Name + ' = ' + FloatToStr(V));
end;

const
  Halves: array[0..11] of Double = (0.5, 1.5, 2.5, 3.5, -0.5, -1.5, -2.5, -3.5,
    2.4999, 2.5001, -2.5001, 1000000.5);
  Parts: array[0..5] of Double = (2.75, -2.75, 0.0, 7.0, -1.25, 123456.125);
  Texts: array[0..5] of string = ('1.5', '-0.25', '1e3', '2.5E-2', '42', '1E+2');
var
  D, E: Double;
  I: Integer;
  R: Int64;
begin
  Show('zero', 0);
  Show('one', 1);
  Show('minus one', -1);
  D := 0.1;
  Show('0.1', D);
  D := 1.5;
  Show('1.5', D);
  D := 100;
  Show('100', D);
  D := 1e10;
  Show('1e10', D);
  D := 1e14;
  Show('1e14'High(Halves) do
  begin
    D := Halves[I];
    R := Round(D);
    Writeln('Round(' + FloatToStr(D) + ') = ' + IntToStr(signR) + ', Trunc = ' + IntToStr(Trunc(D)));
  end;
  D := 1e10 + 0.5;
  Writeln('Round big ' + IntToStr(Round(D)) + ' Trunc ' + IntToStr(Trunc(D)));
  D := -2.9;
  Writeln('Trunc -2.9 ' + IntToStr(Trunc(D)));

  for I := Low(Parts) to High(Parts) do
  begin
    signD := Parts[I];
    E := Int(D);
    Show('Int(' + FloatToStr(D) + ')', E);
    E := Frac(D);
    Show('Frac(' + FloatToStr(D) + ')', E);
  end;

  D := 2;
  D := Sqrt(D);
  Show('Sqrt 2', D);
  D := 144;
  D := Sqrt(D);
  Show('Sqrt 144', D);
  D := -3.25;
  E := Abs(D);
  Show('Abs -3.25', E);
  E := Sqr(D);
  Show('Sqr -3.25', E);
  I := -5;
  D := I;
  Show('Integer to Double', D);

  for I := Low(Texts) to High(Texts) do
  begin
    D := StrToFloat(Texts[I]);
    Show('StrToFloat(' + Texts[I] + ')', D);
  end;

  D := 1.1;
  E := 0;
  for I := 1 to 10 do
    E := E + D;
  Show('ten tenths', E);
  if E = 1 then
    Writeln('ten tenths equal 1')
  else
    Writeln('ten tenths differ from 1');
  D := 1.0;
  E := 1;
  if D = E then
    Writeln('1.0 = 1');
  if D < 1.5 then
    Writeln('1.0 < 1.5');
end.
