program control_evaluation_once;
{ Expressions evaluated exactly once: the index in Inc/Dec of an array element,
  the record reference of a with statement, a case selector, for bounds, and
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

function Next: Integer;
begin
  Inc(Calls);
  Result := Calls;
end;

function Pick(N: Integer): Integer;
begin
  Inc(Calls);
  Result := N;
end;

procedure Bump(var N: Integer);
begin
  N := N + 100;
end;

var
  I, J, Sum: Integer;
  S: string;
begin
  Calls := 0;
  Inc(A[Next]);
  Inc(A[Next], 5);
  Dec(A[Next], 2);
  Writeln('Inc/Dec calls ' + IntToStr(Calls) + ' values ' + IntToStr(A[1]) + ' ' + IntToStr(A[2]) +
    ' ' + IntToStr(A[3]));
  Calls := 0;
  A[Pick(4)] := A[Pick(4)] + 1;
  Writeln('explicit read and write calls ' + IntToStr(Calls) + ' value ' + IntToStr(A[4]));
  Calls := 0;
  Bump(A[Pick(5)]);
  Writeln('var parameter calls ' + IntToStr(Calls) + ' value ' + IntToStr(A[5]));

  I := 0;
  with Pts[I] do
  begin
    I := 2;
    X := 7;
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
