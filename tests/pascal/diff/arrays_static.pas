program arrays_static;
{ Static arrays: non-zero and negative bounds, char indexes, two dimensions, arrays
  of arrays, assignment copies, Low/High/Length, value and var parameters. }
uses SysUtils;

type
  TRow = array[1..4] of Integer;
  TGrid = array[1..3] of TRow;
  TMatrix = array[0..2, 0..2] of Integer;

function RowText(const R: TRow): string;
var
  I: Integer;
begin
  Result := '';
  for I := Low(R) to High(R) do
    Result := Result + IntToStr(R[I]) + ' ';
end;

procedure Fill(var R: TRow; Start: Integer);
var
  I: Integer;
begin
  for I := 1 to 4 do
    R[I] := Start + I;
end;

function Sum(R: TRow): Integer;
var
  I: Integer;
begin
  Result := 0;
  for I := 1 to 4 do
  begin
    Result := Result + R[I];
    R[I] := 0;
  end;
end;

var
  A, B: TRow;
  G, G2: TGrid;
  M: TMatrix;
  Neg: array[-3..3] of Integer;
  Letters: array['a'..'e'] of Integer;
  Words: array[0..3] of string;
  Flags: array[Boolean] of string;
  I, J: Integer;
  C: Char;
  S: string;
begin
  Fill(A, 10);
  B := A;
  B[1] := 0;
  Writeln('A ' + RowText(A) + 'B ' + RowText(B));
  Writeln('sum ' + IntToStr(Sum(A)) + ' unchanged ' + RowText(A));
  Writeln('bounds ' + IntToStr(Low(A)) + ' ' + IntToStr(High(A)) + ' ' + IntToStr(Length(A)));

  for I := 1 to 3 do
    Fill(G[I], I * 100);
  G2 := G;
  G2[2][3] := -1;
  G2[3, 1] := -2;
  for I := 1 to 3 do
    Writeln('G ' + RowText(G[I]) + '| G2 ' + RowText(G2[I]));

  for I := 0 to 2 do
    for J := 0 to 2 do
      M[I, J] := I * 3 + J;
  S := '';
  for J := 0 to 2 do
    for I := 0 to 2 do
      S := S + IntToStr(M[I][J]);
  Writeln('transposed ' + S + ' bounds ' + IntToStr(Low(M)) + '..' + IntToStr(High(M)) + ' ' +
    IntToStr(High(M[0])));

  for I := Low(Neg) to High(Neg) do
    Neg[I] := I * I * I;
  S := '';
  for I := High(Neg) downto Low(Neg) do
    S := S + IntToStr(Neg[I]) + ' ';
  Writeln('cubes ' + S + IntToStr(Length(Neg)));

  for C := 'a' to 'e' do
    Letters[C] := Ord(C) - Ord('a') + 1;
  S := 'decade';
  J := 0;
  for I := 1 to Length(S) do
    J := J * 10 + Letters[S[I]];
  Writeln('letters ' + IntToStr(J) + ' ' + IntToStr(Letters[High(Letters)]));

  Words[0] := 'zero';
  Words[1] := 'one';
  Words[2] := Words[0] + Words[1];
  Words[3] := Words[2];
  Words[3][1] := 'Z';
  Writeln(Words[0] + ' ' + Words[1] + ' ' + Words[2] + ' ' + Words[3]);

  Flags[False] := 'no';
  Flags[True] := 'yes';
  Writeln('flags ' + Flags[1 > 2] + ' ' + Flags[2 > 1]);
end.
