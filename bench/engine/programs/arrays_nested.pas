program arrays_nested;
{ Nested loops over arrays: integer matrix products on two-dimensional arrays. }
uses SysUtils;

const
  N = 110;
  Rounds = 30;
type
  TMatrix = array[1..N, 1..N] of Integer;
var
  A, B, C: TMatrix;
  I, J, K, R, Sum, Total: Integer;
begin
  for I := 1 to N do
    for J := 1 to N do
    begin
      A[I, J] := (I * J) mod 7;
      B[I, J] := (I + J) mod 5;
    end;
  Total := 0;
  for R := 1 to Rounds do
  begin
    for I := 1 to N do
      for J := 1 to N do
      begin
        Sum := 0;
        for K := 1 to N do
          Sum := Sum + A[I, K] * B[K, J];
        C[I, J] := Sum;
      end;
    for I := 1 to N do
      for J := 1 to N do
      begin
        Total := (Total + C[I, J] * (I + R)) mod 1000000007;
        A[I, J] := (C[I, J] + R) mod 7;
      end;
  end;
  Writeln('checksum ' + IntToStr(Total));
end.
