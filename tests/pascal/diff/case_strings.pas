program case_strings;
{ case on string selectors: exact, case-sensitive matches, lists and else.
  Free Pascal accepts string selectors only outside Delphi mode, hence the mode
  directive (our engine reads directives as comments). }
{$MODE OBJFPC}{$H+}
uses SysUtils;

function Command(const S: string): string;
begin
  case S of
    'open': Result := 'OPEN';
    'close', 'quit': Result := 'CLOSE';
    '': Result := 'EMPTY';
    'Open': Result := 'CAPITAL OPEN';
  else
    Result := 'unknown ' + S;
  end;
end;

function Describe(const S: string): string;
begin
  Result := Command(S);
  case Length(S) of
    0: Result := Result + ' (none)';
    1..4: Result := Result + ' (short)';
  else
    Result := Result + ' (long)';
  end;
end;

var
  Words: array[0..9] of string;
  I: Integer;
  S: string;
begin
  Writeln(Command('open'));
  Writeln(Command('Open'));
  Writeln(Command('OPEN'));
  Writeln(Command('close'));
  Writeln(Command('quit'));
  Writeln(Command(''));
  Writeln(Command('opens'));

  Words[0] := 'open'; Words[1] := 'close'; Words[2] := 'x'; Words[3] := 'quit ';
  Words[4] := ' quit'; Words[5] := 'qui'; Words[6] := 'Open'; Words[7] := 'clos' + 'e';
  Words[8] := 'op' + 'en'; Words[9] := 'open.';
  for I := 0 to 9 do
    Writeln(IntToStr(I) + ': ' + Describe(Words[I]));
  S := '';
  for I := 1 to 3 do
  begin
    S := S + 'o';
    case S of
      'o': Writeln('one o');
      'oo': Writeln('two o');
    else
      Writeln('many o');
    end;
  end;
end.
