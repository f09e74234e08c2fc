program records;
{ Records: an array of particle records moved step by step, with record copies. }
uses SysUtils;

const
  Count = 1000;
  Steps = 2000;
type
  TParticle = record
    X, Y: Integer;
    VX, VY: Integer;
    Hits: Integer;
  end;
var
  P: array[0..Count - 1] of TParticle;
  Best, Cur: TParticle;
  I, S, Total: Integer;
begin
  for I := 0 to Count - 1 do
  begin
    P[I].X := (I * 37) mod 1000;
    P[I].Y := (I * 91) mod 1000;
    P[I].VX := I mod 7 + 1;
    P[I].VY := I mod 5 + 1;
    P[I].Hits := 0;
  end;
  Total := 0;
  for S := 1 to Steps do
  begin
    Best := P[0];
    for I := 0 to Count - 1 do
    begin
      Cur := P[I];
      Cur.X := Cur.X + Cur.VX;
      Cur.Y := Cur.Y + Cur.VY;
      if (Cur.X < 0) or (Cur.X >= 1000) then
      begin
        Cur.VX := -Cur.VX;
        Cur.X := Cur.X + 2 * Cur.VX;
        Cur.Hits := Cur.Hits + 1;
      end;
      if (Cur.Y < 0) or (Cur.Y >= 1000) then
      begin
        Cur.VY := -Cur.VY;
        Cur.Y := Cur.Y + 2 * Cur.VY;
        Cur.Hits := Cur.Hits + 1;
      end;
      P[I] := Cur;
      if Cur.X + Cur.Y > Best.X + Best.Y then
        Best := Cur;
    end;
    Total := (Total + Best.X * 3 + Best.Y + Best.Hits) mod 1000000007;
  end;
  for I := 0 to Count - 1 do
    Total := (Total + P[I].Hits) mod 1000000007;
  Writeln('checksum ' + IntToStr(Total));
end.
