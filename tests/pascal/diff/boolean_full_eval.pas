program boolean_full_eval;
{ and, or and xor on Booleans evaluate both operands (no short-circuit): the script
  language always does so. Delphi and Free Pascal do so only with complete boolean
  evaluation switched on, hence the directive below (our engine reads it as a comment). }
{$B+}
uses SysUtils;

var
  Calls: string;

function T(const Name: string): Boolean;
begin
  Calls := Calls + Name;
  Result := True;
end;

function F(const Name: string): Boolean;
begin
  Calls := Calls + Name;
  Result := False;
end;

function B(V: Boolean): string;
begin
  if V then
    Result := 'TRUE'
  else
    Result := 'FALSE';
end;

procedure Check(const Title: string; V: Boolean);
begin
  Writeln(Title + ' = ' + B(V) + ' calls ' + Calls);
  Calls := '';
end;

var
  S: string;
  I: Integer;
  X: Boolean;
begin
  Calls := '';
  Check('F and T', F('a') and T('b'));
  Check('T or F', T('a') or F('b'));
  Check('F and F', F('a') and F('b'));
  Check('T or T', T('a') or T('b'));
  Check('T xor T', T('a') xor T('b'));
  Check('F and T and T', F('a') and T('b') and T('c'));
  Check('T or F or T', T('a') or F('b') or T('c'));
  Check('not F and T', not F('a') and T('b'));
  Check('(F or T) and (T and F)', (F('a') or T('b')) and (T('c') and F('d')));
  Check('mixed precedence', F('a') or T('b') and F('c'));
  if F('if1') and T('if2') then
    Writeln('wrong')
  else
    Writeln('if both ' + Calls);
  Calls := '';
  I := 0;
  while (I < 2) and T('w') do
    Inc(I);
  Writeln('while ' + Calls);
  Calls := '';
  I := 0;
  repeat
    Inc(I);
  until (I >= 2) or F('r');
  Writeln('repeat ' + Calls);
  Calls := '';
  X := F('x1') and T('x2');
  Writeln('assign ' + B(X) + ' ' + Calls);
  Calls := '';

  { common guarded expressions stay safe when the guarded part is also safe }
  S := '';
  X := (Length(S) > 0) and (Copy(S, 1, 1) = 'a');
  Writeln('guarded copy ' + B(X));
  S := 'abc';
  X := (Length(S) > 0) and (Copy(S, 1, 1) = 'a');
  Writeln('guarded copy ' + B(X));
  Writeln('comparisons ' + B((1 < 2) and (2 < 3)) + ' ' + B((1 > 2) or (3 = 3)) + ' ' +
    B(not (1 = 1)) + ' ' + B((1 = 1) xor (2 = 2)));
end.
