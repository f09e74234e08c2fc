program control_loops;
{ for to/downto (bounds read once, empty ranges), while, repeat, Break and Continue
  in each loop kind and in nested loops, Exit from procedures, functions and loops.
  The loop variable is not read after a for loop: its value there is undefined. }
uses SysUtils;

function FindFirst(const S: string; C: Char): Integer;
var
  I: Integer;
begin
  Result := -1;
  for I := 1 to Length(S) do
    if S[I] = C then
    begin
      Result := I;
      Exit;
    end;
  Result := 0;
end;

procedure Report(N: Integer);
begin
  if N < 0 then
  begin
    Writeln('negative, leaving');
    Exit;
  end;
  Writeln('report ' + IntToStr(N));
end;

function Collatz(N: Integer): Integer;
begin
  Result := 0;
  while N <> 1 do
  begin
    if Odd(N) then
      N := 3 * N + 1
    else
      N := N div 2;
    Inc(Result);
  end;
end;

var
  I, J, N, Hi, Total: Integer;
  S: string;
  C: Char;
begin
  S := '';
  for I := 1 to 5 do
    S := S + IntToStr(I);
  Writeln('up ' + S);
  S := '';
  for I := 5 downto 1 do
    S := S + IntToStr(I);
  Writeln('down ' + S);
  S := '';
  for I := 5 to 1 do
    S := S + 'x';
  for I := 1 downto 5 do
    S := S + 'y';
  Writeln('empty [' + S + ']');
  S := '';
  for I := 3 to 3 do
    S := S + 'once';
  Writeln(S);
  Hi := 4;
  S := '';
  for I := 1 to Hi do
  begin
    Hi := Hi + 10;
    S := S + IntToStr(I);
  end;
  Writeln('bound read once ' + S + ' hi ' + IntToStr(Hi));
  S := '';
  for C := 'x' downto 'u' do
    S := S + C;
  Writeln('chars ' + S);
  S := '';
  for I := -2 to 2 do
    S := S + IntToStr(I) + ';';
  Writeln('negative range ' + S);

  S := '';
  for I := 1 to 10 do
  begin
    if I mod 3 = 0 then
      Continue;
    if I > 8 then
      Break;
    S := S + IntToStr(I);
  end;
  Writeln('for break/continue ' + S);

  S := '';
  for I := 1 to 4 do
  begin
    for J := 1 to 4 do
    begin
      if J > I then
        Break;
      if J = 2 then
        Continue;
      S := S + IntToStr(I) + IntToStr(J) + ' ';
    end;
    if I = 3 then
      Break;
  end;
  Writeln('nested ' + S);

  N := 0;
  Total := 0;
  while True do
  begin
    Inc(N);
    if N > 100 then
      Break;
    if N mod 2 = 0 then
      Continue;
    Total := Total + N;
  end;
  Writeln('while odd sum ' + IntToStr(Total) + ' n ' + IntToStr(N));
  N := 10;
  while N > 10 do
    N := 0;
  Writeln('while not entered ' + IntToStr(N));

  N := 0;
  S := '';
  repeat
    Inc(N);
    if N = 2 then
      Continue;
    S := S + IntToStr(N);
    if N = 6 then
      Break;
  until N >= 8;
  Writeln('repeat ' + S + ' n ' + IntToStr(N));
  N := 100;
  repeat
    Inc(N);
  until True;
  Writeln('repeat runs once ' + IntToStr(N));
  N := 0;
  repeat
    Inc(N);
    S := IntToStr(N);
  until (N > 3) and (S <> '');
  Writeln('repeat compound ' + S);

  Writeln('find ' + IntToStr(FindFirst('hello', 'l')) + ' ' + IntToStr(FindFirst('hello', 'z')));
  Report(3);
  Report(-1);
  Writeln('collatz 27 ' + IntToStr(Collatz(27)));
  Total := 0;
  for I := 1 to 1000 do
    for J := 1 to 100 do
      Total := Total + (I xor J) mod 7;
  Writeln('nested total ' + IntToStr(Total));
end.
