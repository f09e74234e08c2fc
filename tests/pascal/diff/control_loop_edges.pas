program control_loop_edges;
{ for loops whose bounds sit at the ends of their type (the loop must stop without
  the counter overflowing), Break/Continue inside case, with and try/finally,
  deep but bounded recursion, and routines with many parameters. }
uses SysUtils;

type
  TBox = record
    N: Integer;
  end;

function Depth(N: Integer): Integer;
begin
  if N = 0 then
    Result := 0
  else
    Result := 1 + Depth(N - 1);
end;

function Many(A: Integer; B: Int64; C: Double; const D: string; E: Char; F: Boolean;
  G: Byte; var H: Integer; I: Cardinal; J: Word): string;
begin
  H := H + A;
  Result := IntToStr(A) + ' ' + IntToStr(B) + ' ' + FloatToStr(C) + ' ' + D + ' ' + E + ' ' +
    IntToStr(Ord(F)) + ' ' + IntToStr(G) + ' ' + IntToStr(H) + ' ' + IntToStr(I) + ' ' + IntToStr(J);
end;

var
  I, Count, Last: Integer;
  B: Byte;
  W: Word;
  SI: ShortInt;
  C: Char;
  Box: TBox;
  S: string;
  H: Integer;
begin
  Count := 0;
  for I := MaxInt - 2 to MaxInt do
  begin
    Inc(Count);
    Last := I;
  end;
  Writeln('to MaxInt ' + IntToStr(Count) + ' last ' + IntToStr(Last));
  Count := 0;
  for I := Low(Integer) + 2 downto Low(Integer) do
  begin
    Inc(Count);
    Last := I;
  end;
  Writeln('downto Low ' + IntToStr(Count) + ' last ' + IntToStr(Last));
  Count := 0;
  for B := 250 to High(Byte) do
    Inc(Count);
  Writeln('Byte to 255 ' + IntToStr(Count));
  Count := 0;
  for B := 3 downto 0 do
    Inc(Count);
  Writeln('Byte downto 0 ' + IntToStr(Count));
  Count := 0;
  for W := 65530 to 65535 do
    Inc(Count);
  Writeln('Word to 65535 ' + IntToStr(Count));
  Count := 0;
  for SI := -126 downto -128 do
    Inc(Count);
  Writeln('ShortInt downto -128 ' + IntToStr(Count));
  S := '';
  for C := #253 to #255 do
    S := S + IntToStr(Ord(C)) + ' ';
  Writeln('Char to #255 ' + S);
  Count := 0;
  for I := MaxInt to MaxInt - 1 do
    Inc(Count);
  Writeln('empty at MaxInt ' + IntToStr(Count));

  S := '';
  for I := 1 to 10 do
    case I mod 4 of
      0: Break;
      1: Continue;
    else
      S := S + IntToStr(I);
    end;
  Writeln('case break/continue ' + S);
  S := '';
  Box.N := 0;
  while True do
    with Box do
    begin
      Inc(N);
      if N = 2 then
        Continue;
      if N > 5 then
        Break;
      S := S + IntToStr(N);
    end;
  Writeln('with break/continue ' + S);
  S := '';
  I := 0;
  repeat
    Inc(I);
    try
      try
        if I = 2 then
          Continue;
        if I = 5 then
          Break;
        S := S + 'b' + IntToStr(I);
      finally
        S := S + 'i';
      end;
    finally
      S := S + 'o';
    end;
  until I > 10;
  Writeln('nested finally ' + S + ' stopped at ' + IntToStr(I));

  Writeln('depth ' + IntToStr(Depth(5000)));
  H := 10;
  Writeln(Many(1, 12345678901, 2.5, 'str', 'c', True, 200, H, 4000000000, 65535));
  Writeln('var after ' + IntToStr(H));
end.
