program records_copy_with;
{ Records: nested records, records holding strings and arrays, assignment copies,
  value and var parameters, functions returning records, arrays of records, with. }
uses SysUtils;

type
  TPoint = record
    X, Y: Integer;
  end;
  TRect = record
    TopLeft, BottomRight: TPoint;
  end;
  TPerson = record
    Name: string;
    Age: Integer;
    Home: TPoint;
    Scores: array[1..3] of Integer;
    Tags: array of string;
  end;

function PointText(const P: TPoint): string;
begin
  Result := '(' + IntToStr(P.X) + ',' + IntToStr(P.Y) + ')';
end;

function PersonText(const P: TPerson): string;
var
  I: Integer;
begin
  Result := P.Name + '/' + IntToStr(P.Age) + '/' + PointText(P.Home) + '/';
  for I := 1 to 3 do
    Result := Result + IntToStr(P.Scores[I]) + ' ';
  Result := Result + '/' + IntToStr(Length(P.Tags));
end;

function MakePoint(X, Y: Integer): TPoint;
begin
  Result.X := X;
  Result.Y := Y;
end;

procedure MoveBy(var P: TPoint; DX, DY: Integer);
begin
  P.X := P.X + DX;
  P.Y := P.Y + DY;
end;

procedure ChangeCopy(P: TPerson);
begin
  P.Name := 'changed';
  P.Scores[1] := -1;
  P.Home.X := -1;
  Writeln('inside copy ' + PersonText(P));
end;

function Area(const R: TRect): Integer;
begin
  with R do
    Result := (BottomRight.X - TopLeft.X) * (BottomRight.Y - TopLeft.Y);
end;

var
  A, B: TPoint;
  R, R2: TRect;
  P, Q: TPerson;
  List: array[0..2] of TPoint;
  I: Integer;
begin
  A.X := 1;
  A.Y := 2;
  B := A;
  B.X := 10;
  Writeln('A ' + PointText(A) + ' B ' + PointText(B));
  MoveBy(A, 5, 5);
  Writeln('moved ' + PointText(A));
  A := MakePoint(-3, 4);
  Writeln('made ' + PointText(A) + ' ' + PointText(MakePoint(7, 8)));

  R.TopLeft := MakePoint(0, 0);
  R.BottomRight := MakePoint(4, 3);
  R2 := R;
  R2.BottomRight.X := 10;
  Writeln('areas ' + IntToStr(Area(R)) + ' ' + IntToStr(Area(R2)));
  MoveBy(R.TopLeft, 1, 1);
  Writeln('nested var param ' + PointText(R.TopLeft) + ' copy kept ' + PointText(R2.TopLeft));

  P.Name := 'Ann';
  P.Age := 30;
  P.Home := MakePoint(5, 6);
  P.Scores[1] := 10;
  P.Scores[2] := 20;
  P.Scores[3] := 30;
  SetLength(P.Tags, 2);
  P.Tags[0] := 'a';
  P.Tags[1] := 'b';
  Q := P;
  Q.Name[1] := 'E';
  Q.Scores[2] := 99;
  Q.Home.Y := 0;
  Writeln('P ' + PersonText(P));
  Writeln('Q ' + PersonText(Q));
  ChangeCopy(P);
  Writeln('after copy ' + PersonText(P));

  with P do
  begin
    Name := Name + 'ie';
    Age := Age + 1;
    with Home do
    begin
      X := X * 10;
      Y := Y * 10;
    end;
  end;
  Writeln('with ' + PersonText(P));
  with R.BottomRight, P do
    Writeln('with two ' + IntToStr(X) + ' ' + Name);

  for I := 0 to 2 do
  begin
    List[I].X := I;
    List[I].Y := I * I;
  end;
  A := List[2];
  List[2].X := 100;
  Writeln('array of records ' + PointText(List[0]) + PointText(List[1]) + PointText(List[2]) +
    ' copy ' + PointText(A));
  with List[1] do
    X := 42;
  Writeln('with element ' + PointText(List[1]));
  Writeln('equal fields ' + IntToStr(Ord((A.X = 2) and (A.Y = 4))));
end.
