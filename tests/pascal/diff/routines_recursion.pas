program routines_recursion;
{ Functions returning through Result and through their own name, Result read back,
  recursion, mutual recursion with forward declarations, procedures calling
  procedures declared later, and routines that are never called. }
uses SysUtils;

function IsEven(N: Integer): Boolean; forward;

function IsOdd(N: Integer): Boolean;
begin
  if N = 0 then
    IsOdd := False
  else
    IsOdd := IsEven(N - 1);
end;

function IsEven(N: Integer): Boolean;
begin
  if N = 0 then
    Result := True
  else
    Result := IsOdd(N - 1);
end;

function Fact(N: Integer): Int64;
begin
  if N <= 1 then
    Fact := 1
  else
    Fact := N * Fact(N - 1);
end;

function Fib(N: Integer): Integer;
begin
  if N < 2 then
    Result := N
  else
    Result := Fib(N - 1) + Fib(N - 2);
end;

function Ackermann(M, N: Integer): Integer;
begin
  if M = 0 then
    Result := N + 1
  else if N = 0 then
    Result := Ackermann(M - 1, 1)
  else
    Result := Ackermann(M - 1, Ackermann(M, N - 1));
end;

function Gcd(A, B: Integer): Integer;
begin
  if B = 0 then
    Gcd := A
  else
    Gcd := Gcd(B, A mod B);
end;

function Accumulate(N: Integer): Integer;
var
  I: Integer;
begin
  Result := 0;
  for I := 1 to N do
    Result := Result * 2 + I;
  Result := Result - 1;
end;

function NameThenResult: string;
begin
  NameThenResult := 'by name';
  Result := Result + ', then Result';
end;

procedure Hanoi(N: Integer; const From, Dest, Via: string; var Moves: Integer; var Log: string);
begin
  if N = 0 then
    Exit;
  Hanoi(N - 1, From, Via, Dest, Moves, Log);
  Inc(Moves);
  if Moves <= 7 then
    Log := Log + From + Dest + ' ';
  Hanoi(N - 1, Via, Dest, From, Moves, Log);
end;

procedure Permute(Prefix, Rest: string; var Output: string);
var
  I: Integer;
begin
  if Rest = '' then
    Output := Output + Prefix + ' '
  else
    for I := 1 to Length(Rest) do
      Permute(Prefix + Rest[I], Copy(Rest, 1, I - 1) + Copy(Rest, I + 1, MaxInt), Output);
end;

function Depth(N: Integer): Integer;
var
  Local: array[1..8] of Integer;
begin
  Local[1] := N;
  if N = 0 then
    Result := 0
  else
    Result := Depth(N - 1) + 1;
  Result := Result + Local[1] - N;
end;

procedure Unused;
begin
  Writeln('never printed');
end;

procedure Later(const S: string); forward;

procedure Earlier;
begin
  Later('forward procedure');
end;

procedure Later(const S: string);
begin
  Writeln('later: ' + S);
end;

function NoParams: Integer;
begin
  Result := 42;
end;

var
  I, Moves: Integer;
  Log, Perms: string;
begin
  for I := 0 to 7 do
    if IsEven(I) then
      Writeln(IntToStr(I) + ' even, odd=' + IntToStr(Ord(IsOdd(I))))
    else
      Writeln(IntToStr(I) + ' odd, odd=' + IntToStr(Ord(IsOdd(I))));
  for I := 0 to 20 do
    if I mod 5 = 0 then
      Writeln('fact ' + IntToStr(I) + ' = ' + IntToStr(Fact(I)));
  Writeln('fib ' + IntToStr(Fib(20)) + ' ' + IntToStr(Fib(1)) + ' ' + IntToStr(Fib(0)));
  Writeln('ackermann ' + IntToStr(Ackermann(2, 3)) + ' ' + IntToStr(Ackermann(3, 3)));
  Writeln('gcd ' + IntToStr(Gcd(1071, 462)) + ' ' + IntToStr(Gcd(17, 5)) + ' ' + IntToStr(Gcd(0, 9)));
  Writeln('accumulate ' + IntToStr(Accumulate(10)));
  Writeln(NameThenResult);
  Moves := 0;
  Log := '';
  Hanoi(10, 'A', 'C', 'B', Moves, Log);
  Writeln('hanoi ' + IntToStr(Moves) + ' ' + Log);
  Perms := '';
  Permute('', 'abcd', Perms);
  Writeln('perms ' + Perms);
  Writeln('depth ' + IntToStr(Depth(1000)));
  Earlier;
  Writeln('no params ' + IntToStr(NoParams) + ' ' + IntToStr(NoParams() + 1));
end.
