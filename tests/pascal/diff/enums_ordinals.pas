program enums_ordinals;
{ Enumerations, subranges, Char and Boolean as ordinals: Ord, Succ, Pred, Low, High,
  Chr, Inc/Dec on enumerations and chars, comparisons, enumeration-indexed arrays. }
uses SysUtils;

type
  TColor = (Red, Green, Blue, Yellow);
  TDigit = 0..9;
  TUpper = 'A'..'Z';
  TWarm = Red..Green;

function B(V: Boolean): string;
begin
  if V then
    Result := 'TRUE'
  else
    Result := 'FALSE';
end;

var
  C: TColor;
  Names: array[Red..Yellow] of string;
  Counts: array[TDigit] of Integer;
  D: TDigit;
  U: TUpper;
  Ch: Char;
  Flag: Boolean;
  I: Integer;
  W: TWarm;
begin
  Names[Red] := 'red';
  Names[Green] := 'green';
  Names[Blue] := 'blue';
  Names[Yellow] := 'yellow';
  for C := Low(TColor) to High(TColor) do
    Writeln(IntToStr(Ord(C)) + ' ' + Names[C]);
  for C := High(TColor) downto Low(TColor) do
    Writeln('down ' + Names[C]);
  C := Red;
  C := Succ(C);
  Writeln('Succ(Red) ' + Names[C]);
  C := Pred(Yellow);
  Writeln('Pred(Yellow) ' + Names[C]);
  Inc(C);
  Writeln('Inc ' + Names[C]);
  Dec(C, 2);
  Writeln('Dec 2 ' + Names[C]);
  Writeln('compare ' + B(Red < Blue) + ' ' + B(Yellow <= Green) + ' ' + B(C = Green) + ' ' +
    B(C <> Red));
  Writeln('Low/High ' + IntToStr(Ord(Low(TColor))) + ' ' + IntToStr(Ord(High(TColor))) + ' ' +
    IntToStr(Ord(High(TWarm))));
  I := 2;
  C := TColor(I);
  Writeln('cast ' + Names[C]);
  W := Green;
  Writeln('subrange of enum ' + Names[W] + ' ' + IntToStr(Ord(W)));

  for D := Low(TDigit) to High(TDigit) do
    Counts[D] := D * D;
  I := 0;
  for D := 0 to 9 do
    I := I + Counts[D];
  Writeln('digit squares ' + IntToStr(I) + ' range ' + IntToStr(Low(TDigit)) + '..' + IntToStr(High(TDigit)));
  Writeln('array bounds ' + IntToStr(Low(Counts)) + '..' + IntToStr(High(Counts)));

  U := 'A';
  Writeln('upper ' + U + ' ' + Succ(U) + ' ' + High(TUpper) + ' ' + IntToStr(Ord(Low(TUpper))));
  Ch := 'a';
  Inc(Ch, 3);
  Writeln('Inc char ' + Ch + ' Pred ' + Pred(Ch) + ' Succ ' + Succ(Ch));
  Ch := Chr(Ord('0') + 7);
  Writeln('Chr ' + Ch + ' ' + IntToStr(Ord(Ch) - Ord('0')));
  Writeln('Char range ' + IntToStr(Ord(Low(Char))) + ' ' + IntToStr(Ord(High(Char))));
  Ch := #255;
  Writeln('Ord #255 ' + IntToStr(Ord(Ch)));

  Flag := False;
  Writeln('Boolean ' + IntToStr(Ord(Flag)) + ' ' + IntToStr(Ord(Succ(Flag))) + ' ' +
    B(Low(Boolean)) + ' ' + B(High(Boolean)) + ' ' + B(False < True));
  Flag := not Flag;
  Writeln('not ' + B(Flag) + ' ' + B(Flag and not Flag) + ' ' + B(Flag or False) + ' ' +
    B(Flag xor True) + ' ' + B(Flag = True));
  Writeln('Ord of ints ' + IntToStr(Ord(-5)) + ' ' + IntToStr(Succ(9)) + ' ' + IntToStr(Pred(0)));
  Writeln('Odd ' + B(Odd(7)) + ' ' + B(Odd(-2)));
end.
