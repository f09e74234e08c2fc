program reals_mixed_arith;
{ Integers and reals mixed in expressions: / always gives a real, integers widen
  to Double, comparisons across the two, and Round/Trunc back to integers. }
uses SysUtils;

function B(V: Boolean): string;
begin
  if V then
    Result := 'T'
  else
    Result := 'F';
end;

var
  I, J: Integer;
  Big: Int64;
  D, E: Double;
  S: string;
begin
  I := 7;
  J := 2;
  D := I / J;
  Writeln('7/2 ' + FloatToStr(D) + ' div ' + IntToStr(I div J));
  D := I * 0.5;
  Writeln('7*0.5 ' + FloatToStr(D));
  D := 0.25 + I;
  Writeln('0.25+7 ' + FloatToStr(D));
  D := I;
  D := D / 8;
  Writeln('7/8 ' + FloatToStr(D));
  E := -I;
  Writeln('negated ' + FloatToStr(E));
  S := '';
  for I := -3 to 3 do
  begin
    D := I / 2;
    S := S + FloatToStr(D) + ':' + IntToStr(Round(D)) + ':' + IntToStr(Trunc(D)) + ' ';
  end;
  Writeln('halves ' + S);
  I := 3;
  D := 2.5;
  Writeln('compare ' + B(I > D) + B(I < D) + B(I = 3.0) + B(D <> 2) + B(2 <= D) + B(D >= 2.5));
  Big := 9007199254740993;
  D := Big;
  Writeln('Int64 to Double ' + FloatToStr(D) + ' back ' + IntToStr(Trunc(D)));
  Big := 123456789;
  E := 1.5;
  D := Big * E;
  Writeln('Int64*Double ' + FloatToStr(D));
  D := 1e9;
  Big := Round(D * 10);
  Writeln('Round to Int64 ' + IntToStr(Big));
  D := -7.5;
  Writeln('Round/Trunc negative ' + IntToStr(Round(D)) + ' ' + IntToStr(Trunc(D)));
  D := 0;
  for I := 1 to 100 do
  begin
    E := I;
    D := D + 1 / E;
  end;
  Writeln('harmonic 100 ' + Format('%.10f', [D]));
  D := 1;
  for I := 1 to 20 do
    D := D * I;
  Writeln('20! ' + FloatToStr(D));
  D := 100;
  E := 3;
  Writeln('percent ' + Format('%.3f', [D / E]) + ' ' + IntToStr(Round(D / E)));
  I := 10;
  J := 4;
  D := I / J + I div J + I mod J;
  Writeln('mixed ops ' + FloatToStr(D));
  D := Sqrt(I * J * 10);
  Writeln('Sqrt of integer product ' + FloatToStr(D));
  D := Abs(-I / J);
  Writeln('Abs of quotient ' + FloatToStr(D));
end.
