program routines_local_decls;
{ Declarations local to a routine (const, typed const, type, var in any order),
  local names hiding global ones, typed constant arrays of records, and Exit
  from the main block ending the program normally. }
uses SysUtils;

type
  TPoint = record
    X, Y: Integer;
  end;

const
  Scale = 10;
  Corners: array[0..3] of TPoint = ((X: 0; Y: 0), (X: 1; Y: 0), (X: 1; Y: 1), (X: 0; Y: 1));

function Perimeter(Factor: Integer): Integer;
const
  Scale = 2;
  Steps: array[1..3] of Integer = (1, 2, 3);
type
  TSegment = record
    A, B: TPoint;
  end;
var
  Seg: TSegment;
  I: Integer;
begin
  Result := 0;
  for I := 0 to 3 do
  begin
    Seg.A := Corners[I];
    Seg.B := Corners[(I + 1) mod 4];
    Result := Result + Abs(Seg.B.X - Seg.A.X) + Abs(Seg.B.Y - Seg.A.Y);
  end;
  Result := Result * Factor * Scale + Steps[3];
end;

procedure Describe;
var
  Count: Integer;
const
  Word = 'corners';
var
  Text: string;
begin
  Count := Length(Corners);
  Text := IntToStr(Count) + ' ' + Word;
  Writeln(Text + ', global scale ' + IntToStr(Scale));
end;

function Swapped(const P: TPoint): TPoint;
begin
  Result.X := P.Y;
  Result.Y := P.X;
end;

var
  I: Integer;
  P: TPoint;
begin
  Writeln('perimeter ' + IntToStr(Perimeter(1)) + ' ' + IntToStr(Perimeter(5)));
  Describe;
  for I := Low(Corners) to High(Corners) do
  begin
    P := Swapped(Corners[I]);
    Writeln('corner ' + IntToStr(I) + ' (' + IntToStr(Corners[I].X) + ',' + IntToStr(Corners[I].Y) +
      ') swapped (' + IntToStr(P.X) + ',' + IntToStr(P.Y) + ')');
  end;
  Writeln('leaving the main block early');
  Exit;
  Writeln('not reached');
end.
