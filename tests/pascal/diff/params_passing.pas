program params_passing;
{ Value, var, const and out parameters of every kind, and open array parameters
  taking static arrays, dynamic arrays and array constructors. }
uses SysUtils;

type
  TPair = record
    A, B: Integer;
  end;

procedure ByValue(N: Integer; S: string; P: TPair);
begin
  N := N * 2;
  S := S + '!';
  P.A := 0;
  Writeln('in value ' + IntToStr(N) + ' ' + S + ' ' + IntToStr(P.A));
end;

procedure ByVar(var N: Integer; var S: string; var P: TPair);
begin
  N := N * 2;
  S := S + '!';
  P.A := 0;
end;

procedure Swap(var X, Y: string);
var
  T: string;
begin
  T := X;
  X := Y;
  Y := T;
end;

procedure Split(const Whole: string; out Left, Right: string; out Count: Integer);
var
  P: Integer;
begin
  P := Pos('=', Whole);
  Count := 0;
  if P = 0 then
  begin
    Left := Whole;
    Right := '';
  end
  else
  begin
    Left := Copy(Whole, 1, P - 1);
    Right := Copy(Whole, P + 1, MaxInt);
    Count := 2;
  end;
end;

function ConstLen(const S: string; const P: TPair): Integer;
begin
  Result := Length(S) + P.A + P.B;
end;

function Total(const Items: array of Integer): Integer;
var
  I: Integer;
begin
  Result := 0;
  for I := Low(Items) to High(Items) do
    Result := Result + Items[I];
end;

function Join(const Items: array of string; const Sep: string): string;
var
  I: Integer;
begin
  Result := '';
  for I := 0 to High(Items) do
  begin
    if I > 0 then
      Result := Result + Sep;
    Result := Result + Items[I];
  end;
  Result := Result + ' (' + IntToStr(Length(Items)) + ')';
end;

procedure DoubleAll(var Items: array of Integer);
var
  I: Integer;
begin
  for I := 0 to High(Items) do
    Items[I] := Items[I] * 2;
end;

function FirstLast(Items: array of Char): string;
begin
  if Length(Items) = 0 then
    Result := 'none'
  else
  begin
    Items[0] := '*';
    Result := Items[0] + Items[High(Items)];
  end;
end;

procedure CountUp(var N: Integer; Times: Integer);
begin
  if Times > 0 then
  begin
    Inc(N);
    CountUp(N, Times - 1);
  end;
end;

var
  N, Count: Integer;
  S, L, R: string;
  P: TPair;
  Fixed: array[1..4] of Integer;
  Dyn: array of Integer;
  Names: array[0..2] of string;
  Letters: array[0..2] of Char;
  Arr: array[0..1] of TPair;
begin
  N := 5;
  S := 'hi';
  P.A := 7;
  P.B := 8;
  ByValue(N, S, P);
  Writeln('after value ' + IntToStr(N) + ' ' + S + ' ' + IntToStr(P.A));
  ByVar(N, S, P);
  Writeln('after var ' + IntToStr(N) + ' ' + S + ' ' + IntToStr(P.A));
  L := 'left';
  R := 'right';
  Swap(L, R);
  Writeln('swapped ' + L + ' ' + R);
  Names[0] := 'a';
  Names[2] := 'c';
  Swap(Names[0], Names[2]);
  Writeln('swapped elements ' + Names[0] + Names[2]);
  Arr[1].A := 3;
  ByVar(N, Names[1], Arr[1]);
  Writeln('var on elements ' + IntToStr(N) + ' [' + Names[1] + '] ' + IntToStr(Arr[1].A));

  Split('key=value=x', L, R, Count);
  Writeln('split ' + L + ' | ' + R + ' | ' + IntToStr(Count));
  Split('novalue', L, R, Count);
  Writeln('split ' + L + ' | ' + R + ' | ' + IntToStr(Count));
  Writeln('const ' + IntToStr(ConstLen('abc', P)));
  CountUp(N, 5);
  Writeln('recursive var ' + IntToStr(N));

  Fixed[1] := 1;
  Fixed[2] := 2;
  Fixed[3] := 3;
  Fixed[4] := 4;
  SetLength(Dyn, 3);
  Dyn[0] := 10;
  Dyn[1] := 20;
  Dyn[2] := 30;
  Writeln('totals ' + IntToStr(Total(Fixed)) + ' ' + IntToStr(Total(Dyn)) + ' ' +
    IntToStr(Total([5, 6, 7])) + ' ' + IntToStr(Total([])) + ' ' + IntToStr(Total([N, N * 2])));
  Writeln(Join(['x', 'y', 'z'], ', '));
  Writeln(Join([], '-'));
  Names[1] := 'b';
  Writeln(Join(Names, ''));
  DoubleAll(Fixed);
  DoubleAll(Dyn);
  Writeln('doubled ' + IntToStr(Total(Fixed)) + ' ' + IntToStr(Total(Dyn)) + ' ' +
    IntToStr(Fixed[4]) + ' ' + IntToStr(Dyn[2]));
  Letters[0] := 'p';
  Letters[1] := 'q';
  Letters[2] := 'r';
  Writeln('open value copy ' + FirstLast(Letters) + ' ' + Letters[0] + ' ' + FirstLast(['m']) +
    ' ' + FirstLast([]));
end.
