program arrays_dynamic;
{ Dynamic arrays: SetLength keeps contents and zero-fills new elements, assignment
  shares the array (reference semantics as in Delphi), Copy and SetLength make
  a separate array, arrays of arrays, nil, Length/High/Low. }
uses SysUtils;

type
  TInts = array of Integer;
  TStrs = array of string;

function Text(const A: TInts): string;
var
  I: Integer;
begin
  Result := IntToStr(Length(A)) + ':';
  for I := 0 to High(A) do
    Result := Result + ' ' + IntToStr(A[I]);
end;

function Range(N: Integer): TInts;
var
  I: Integer;
begin
  SetLength(Result, N);
  for I := 0 to N - 1 do
    Result[I] := I + 1;
end;

procedure Change(A: TInts);
begin
  if Length(A) > 0 then
    A[0] := -100;
end;

procedure Grow(var A: TInts);
begin
  SetLength(A, Length(A) + 1);
  A[High(A)] := 77;
end;

var
  A, B, C: TInts;
  S, T: TStrs;
  Grid: array of TInts;
  I, J: Integer;
  Line: string;
begin
  Writeln('empty ' + Text(A) + ' high ' + IntToStr(High(A)) + ' low ' + IntToStr(Low(A)) +
    ' nil ' + IntToStr(Ord(A = nil)));
  SetLength(A, 3);
  Writeln('zero filled ' + Text(A));
  A[0] := 5;
  A[1] := 6;
  A[2] := 7;
  SetLength(A, 5);
  Writeln('grown ' + Text(A));
  SetLength(A, 2);
  Writeln('shrunk ' + Text(A));

  B := A;
  B[0] := 50;
  Writeln('shared A ' + Text(A) + ' B ' + Text(B));
  C := Copy(A);
  C[1] := 60;
  Writeln('copy A ' + Text(A) + ' C ' + Text(C));
  C := Copy(Range(6), 2, 3);
  Writeln('copy part ' + Text(C));
  C := Copy(Range(4), 3, 10);
  Writeln('copy tail ' + Text(C));
  Change(A);
  Writeln('value parameter shares ' + Text(A));
  B := A;
  SetLength(B, 4);
  B[1] := 1;
  Writeln('SetLength unshares A ' + Text(A) + ' B ' + Text(B));
  Grow(B);
  Writeln('var grow ' + Text(B));
  B := nil;
  Writeln('nil ' + Text(B) + ' A still ' + Text(A));

  A := Range(4);
  Writeln('function result ' + Text(A) + ' ' + Text(Range(0)));

  SetLength(S, 3);
  S[0] := 'x';
  S[2] := 'z';
  T := S;
  T[1] := 'shared';
  Writeln('strings ' + S[0] + '|' + S[1] + '|' + S[2] + ' len ' + IntToStr(Length(S)));
  T := Copy(S);
  T[1] := 'copied';
  S[0][1] := 'X';
  Writeln('strings ' + S[0] + '|' + S[1] + '|' + T[0] + '|' + T[1]);

  SetLength(Grid, 3);
  for I := 0 to 2 do
  begin
    SetLength(Grid[I], I + 2);
    for J := 0 to High(Grid[I]) do
      Grid[I][J] := (I + 1) * 10 + J;
  end;
  for I := 0 to High(Grid) do
    Writeln('row ' + Text(Grid[I]));
  Grid[1] := Grid[0];
  Grid[1][0] := -1;
  Writeln('rows share ' + Text(Grid[0]) + ' /' + Text(Grid[1]));
  SetLength(Grid, 2, 3);
  Line := '';
  for I := 0 to High(Grid) do
    Line := Line + Text(Grid[I]) + ' /';
  Writeln('rectangular ' + Line);
end.
