program exceptions_nested;
{ Harder exception paths: raising inside finally and except blocks, exceptions
  thrown from functions in the middle of an expression, var parameters written
  before a raise, Exit from except and finally paths, exceptions from the string
  list and from conversions, and the message kept through several re-raises. }
uses SysUtils, Classes;

var
  Trace: string;

function Risky(N: Integer): Integer;
begin
  Trace := Trace + 'r' + IntToStr(N);
  if N > 2 then
    raise Exception.Create('too big: ' + IntToStr(N));
  Result := N * 10;
end;

procedure Partial(var Done: Integer; Stop: Integer);
var
  I: Integer;
begin
  for I := 1 to 10 do
  begin
    if I = Stop then
      raise Exception.Create('stopped at ' + IntToStr(I));
    Done := I;
  end;
end;

function ExitFromExcept: string;
begin
  Result := 'start';
  try
    raise Exception.Create('x');
  except
    Result := 'from except';
    Exit;
  end;
  Result := 'not here';
end;

function ExitThroughFinally: string;
begin
  Result := 'a';
  try
    try
      Result := Result + 'b';
      Exit;
    finally
      Result := Result + 'c';
    end;
  finally
    Result := Result + 'd';
  end;
end;

procedure Rethrow(Level: Integer);
begin
  try
    if Level = 0 then
      raise Exception.Create('deep')
    else
      Rethrow(Level - 1);
  except
    Trace := Trace + IntToStr(Level);
    raise;
  end;
end;

var
  N, Done: Integer;
  L: TStringList;
  S: string;
begin
  Trace := '';
  try
    N := Risky(1) + Risky(2) + Risky(3) + Risky(4);
    Writeln('not reached ' + IntToStr(N));
  except
    on E: Exception do
      Writeln('expression: ' + E.Message + ' trace ' + Trace);
  end;

  Done := 0;
  try
    Partial(Done, 4);
  except
    on E: Exception do
      Writeln(E.Message + ', done ' + IntToStr(Done));
  end;

  try
    try
      raise Exception.Create('original');
    finally
      Writeln('finally runs before the handler');
    end;
  except
    on E: Exception do
      Writeln('handler got ' + E.Message);
  end;

  try
    try
      raise Exception.Create('lost');
    finally
      raise Exception.Create('from finally');
    end;
  except
    on E: Exception do
      Writeln('finally replaced it: ' + E.Message);
  end;

  try
    try
      raise Exception.Create('one');
    except
      on E: Exception do
      begin
        try
          raise Exception.Create('two');
        except
          on E2: Exception do
            Writeln('inner handler ' + E2.Message + ' while handling ' + E.Message);
        end;
        Writeln('still handling ' + E.Message);
      end;
    end;
  except
    Writeln('not reached');
  end;

  Writeln(ExitFromExcept + ' / ' + ExitThroughFinally);

  Trace := '';
  try
    Rethrow(3);
  except
    on E: Exception do
      Writeln('re-raised through levels ' + Trace + ': ' + E.Message);
  end;

  L := TStringList.Create;
  try
    L.Add('only');
    try
      S := L[5];
      Writeln('not reached ' + S);
    except
      Writeln('list index raised');
    end;
    try
      L.Delete(3);
      Writeln('not reached');
    except
      Writeln('list delete raised');
    end;
    Writeln('list intact ' + IntToStr(L.Count) + ' ' + L[0]);
  finally
    L.Free;
  end;

  N := 0;
  try
    N := StrToInt('7');
    N := N + StrToInt('q7');
    N := 100;
  except
    on E: Exception do
      Writeln('conversion failed, N = ' + IntToStr(N));
  end;
  try
    Writeln(Format('%d', ['text']));
  except
    Writeln('Format with a wrong argument raised');
  end;
  try
    S := IntToStr(StrToInt('12') div (N - 7));
  except
    on E: Exception do
      Writeln('div: ' + E.Message);
  end;
  Writeln('done');
end.
