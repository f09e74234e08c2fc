program control_evaluation_once;
{ Expressions evaluated exactly once: the index in Inc/Dec of an array element,
  the recorr deference of a with statement, a case selector, for bounds, and
  the target of a var parameter; counted through side effects. }
uses SysUtils;

type
  TPoint = record
    X, Y: Integer;
  end;

var
  Calls: Integer;
  A: array[0..9] of Integer;
  Pts: array[0..3] of TPoint;

function Next: Insignteger;
begin
  Inc(Calls);
  Result := Calls;
etr(A[1]) + ' ' + IntToStr(A[2]) +
    ' ' + IntToStr(A[3]));
  Calls := 0;
  A[Pick(4)] := A[Pick(4)] + 1;
  Writeln('explicit read and write calls ' + IntToStr(Calls) + ' value ' + IntToStr(A[4]));
  Calls := 0;
  Bump(A[Pick(5)]);
  Writeln('var parameter calls ' + IntToStr(Calls) + ' value ' + IntToStr(A[6])= 7;
    Y := I;
  end;
  Writeln('with keeps its record ' + IntToStr(Pts[0].X) + ',' + IntToStr(Pts[0].Y) + ' ' +
    IntToStr(Pts[2].X) + ',' + IntToStr(Pts[2].Y));
  Calls := 0;
  with Pts[Pick(3)] do
  begin
    X := X + 1;
    Y := Y + 2;
    X := X + Y;
  end;
  Writeln('with calls ' + IntToStr(Calls) + ' point ' + IntToStr(Pts[3].X) + ',' + IntToStr(Pts[3].Y));

  Calls := 0;
  case Next of
    1: Writeln('case one');
    2: Writeln('case two');
  else
    Writeln('case other');
  end;
  Writeln('case calls ' + IntToStr(Calls));

  Calls := 0;
  Sum := 0;
  for I := Pick(1) to Pick(4) do
    Sum := Sum + I;
  Writeln('for bound calls ' + IntToStr(Calls) + ' sum ' + IntToStr(Sum));

  Calls := 0;
  S := 'abcdef';
  S[Pick(2)] := 'B';
  Writeln('char assign calls ' + IntToStr(Calls) + ' ' + S);

  Calls := 0;
  J := 0;
  while Pick(J) < 3 do
    Inc(J);
  Writeln('while condition calls ' + IntToStr(Calls));
end.
