program exceptions_in_statements;
{ Exceptions raised while a statement's header is evaluated (a for bound, a case
  selector), Exit from a with block inside try/finally, Break inside try/except,
  and raising inside a with block; plus long strings assembled in a loop. }
uses SysUtils;

type
  TRec = record
    A: Integer;
    S: string;
  end;

var
  R: TRec;
  I, N: Integer;
  Log: string;
  Arr: array of string;

function Bound(X: Integer): Integer;
begin
  if X > 3 then
    raise Exception.Create('bound ' + IntToStr(X));
  Result := X;
end;

function WithExit(var Rec: TRec): Integer;
begin
  Result := 0;
  try
    with Rec do
    begin
      A := A + 1;
      if A > 1 then
        Exit;
      S := S + 'w';
      Result := 5;
    end;
  finally
    Log := Log + 'f' + IntToStr(Rec.A);
  end;
end;

function Sel(X: Integer): Integer;
begin
  Log := Log + 's';
  if X = 2 then
    raise Exception.Create('sel');
  Result := X;
end;

begin
  for N := 2 to 5 do
    try
      Log := '';
      for I := 1 to Bound(N) do
        Log := Log + IntToStr(I);
      Writeln('loop ' + Log);
    except
      on E: Exception do
        Writeln('caught ' + E.Message + ' after [' + Log + ']');
    end;

  R.A := 0;
  R.S := '';
  Log := '';
  N := WithExit(R);
  I := WithExit(R);
  Writeln(IntToStr(N) + ' ' + IntToStr(I) + ' ' + R.S + ' ' + Log);

  for N := 1 to 3 do
    try
      case Sel(N) of
        1: Writeln('one');
        3: Writeln('three');
      end;
    except
      Writeln('case raised ' + Log);
    end;

  for I := 1 to 10 do
    try
      if I = 3 then
        Break;
      Writeln('try in loop ' + IntToStr(I));
    except
      Writeln('not reached');
    end;

  with R do
    try
      A := 100;
      raise Exception.Create('in with');
    except
      on E: Exception do
        Writeln(E.Message + ' ' + IntToStr(A));
    end;

  SetLength(Arr, 3);
  for I := 0 to 2 do
    Arr[I] := StringOfChar(Chr(65 + I), 100000);
  Log := '';
  for I := 0 to 2 do
    Log := Log + Arr[I];
  Writeln('long ' + IntToStr(Length(Log)) + ' ' + IntToStr(Pos('C', Log)) + ' ' + Copy(Log, 199999, 3));
end.
