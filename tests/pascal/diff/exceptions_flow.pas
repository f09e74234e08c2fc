program exceptions_flow;
{ try/except and try/finally: raise Exception.Create, E.Message, on E: Exception,
  bare except, re-raise, nesting, exceptions crossing routine calls, finally on
  Exit/Break/Continue, and errors raised by the run-time library. }
uses SysUtils;

var
  Log: string;

procedure Fail(const Msg: string);
begin
  Log := Log + '[fail ' + Msg + ']';
  raise Exception.Create(Msg);
  Log := Log + '[never]';
end;

function Guarded(N: Integer): Integer;
begin
  Result := -1;
  try
    Log := Log + '[try ' + IntToStr(N) + ']';
    if N = 0 then
      Exit;
    if N < 0 then
      Fail('negative');
    Result := N * 2;
  finally
    Log := Log + '[finally ' + IntToStr(N) + ']';
  end;
  Log := Log + '[after ' + IntToStr(N) + ']';
end;

procedure Layered;
begin
  try
    try
      Fail('inner');
    finally
      Log := Log + '[cleanup]';
    end;
  except
    on E: Exception do
    begin
      Log := Log + '[caught ' + E.Message + ', re-raising]';
      raise;
    end;
  end;
end;

function SafeDiv(A, B: Integer): string;
begin
  try
    Result := IntToStr(A div B);
  except
    on E: Exception do
      Result := 'error: ' + E.Message;
  end;
end;

var
  I, N: Integer;
  S: string;
begin
  try
    Writeln('before');
    raise Exception.Create('simple');
    Writeln('not reached');
  except
    on E: Exception do
      Writeln('caught ' + E.Message);
  end;

  try
    raise Exception.Create('anonymous');
  except
    Writeln('bare except');
  end;

  Log := '';
  Writeln('guarded ' + IntToStr(Guarded(5)) + ' ' + Log);
  Log := '';
  Writeln('guarded exit ' + IntToStr(Guarded(0)) + ' ' + Log);
  Log := '';
  try
    N := Guarded(-3);
    Writeln('not reached ' + IntToStr(N));
  except
    on E: Exception do
      Writeln('guarded raise ' + E.Message + ' ' + Log);
  end;

  Log := '';
  try
    Layered;
  except
    on E: Exception do
      Log := Log + '[outer ' + E.Message + ']';
  end;
  Writeln('layered ' + Log);

  S := '';
  for I := 1 to 5 do
  begin
    try
      if I = 2 then
        Continue;
      if I = 4 then
        Break;
      S := S + IntToStr(I);
    finally
      S := S + 'f';
    end;
    S := S + ';';
  end;
  Writeln('loop with finally ' + S);

  S := '';
  for I := 1 to 4 do
    try
      if Odd(I) then
        raise Exception.Create('odd ' + IntToStr(I));
      S := S + 'even ' + IntToStr(I) + ', ';
    except
      on E: Exception do
        S := S + E.Message + ', ';
    end;
  Writeln('per iteration ' + S);

  try
    try
      raise Exception.Create('first');
    except
      on E: Exception do
        raise Exception.Create('second after ' + E.Message);
    end;
  except
    on E: Exception do
      Writeln('replaced: ' + E.Message);
  end;

  try
    try
      Writeln('try body');
    finally
      Writeln('finally without error');
    end;
    try
      Writeln('nothing raised');
    except
      Writeln('not reached');
    end;
  except
    Writeln('not reached either');
  end;

  Writeln('div ' + SafeDiv(7, 2) + ' / ' + SafeDiv(7, 0) + ' / ' + SafeDiv(0, 5));

  try
    N := StrToInt('12z');
    Writeln('not reached ' + IntToStr(N));
  except
    on E: Exception do
      Writeln('StrToInt raised');
  end;
  try
    N := StrToInt('');
    Writeln('not reached ' + IntToStr(N));
  except
    Writeln('StrToInt of empty raised');
  end;
  N := 0;
  try
    N := StrToInt('99');
  except
    N := -1;
  end;
  Writeln('StrToInt fine ' + IntToStr(N));
  try
    Writeln(FloatToStr(StrToFloat('1.5x')));
  except
    on E: Exception do
      Writeln('StrToFloat raised');
  end;

  try
    raise Exception.Create('');
  except
    on E: Exception do
      Writeln('empty message [' + E.Message + ']');
  end;
  Writeln('end');
end.
