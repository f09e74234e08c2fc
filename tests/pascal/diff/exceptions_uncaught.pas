program exceptions_uncaught;
{ An exception nobody catches ends the program with a runtime error (exit status 2
  for the script runner, non-zero for Free Pascal) after the finally blocks on its
  way out have run; everything printed before stays printed. }
uses SysUtils;

procedure Inner(N: Integer);
begin
  try
    Writeln('inner ' + IntToStr(N));
    if N = 3 then
      raise Exception.Create('nobody catches this');
  finally
    Writeln('inner finally ' + IntToStr(N));
  end;
end;

var
  I: Integer;
begin
  try
    for I := 1 to 5 do
      Inner(I);
  finally
    Writeln('outer finally');
  end;
  Writeln('not reached');
end.
