PROGRAM Syntax_Names_Lexical;
(* Lexical forms and name resolution: keywords and identifiers in any case, the
   three comment styles nested inside each other and inside strings, literal
   forms, operator precedence with not and unary minus, locals shadowing globals,
   and with-fields shadowing variables. *)
USES SysUtils;

type
  TInner = record
    Value: Integer;
    Name: string;
  end;
  TOuter = record
    Value: Integer;
    Inner: TInner;
  end;

var
  Value: Integer;
  Name: string;
  Counter: Integer;

function B(V: Boolean): string;
begin
  if V then
    Result := 'T'
  else
    Result := 'F';
end;

procedure Shadow;
var
  Value: Integer;
begin
  Value := 99;
  Counter := Counter + Value;
  Writeln('local Value ' + IntToStr(Value));
end;

function Name2(Name: string): string;
begin
  Name := Name + '*';
  Result := Name;
end;

procedure MixedCase;
VAR
  someVariable: Integer;
BEGIN
  SOMEVARIABLE := 1;
  somevariable := SomeVariable + 1;
  WRITELN('mixed case ' + INTTOSTR(someVariable));
  wRiTeLn('calls ' + inttostr(COUNTER));
END;

var
  O: TOuter;
  S: string;
  X, Y_2, _under: Integer;
begin
  Value := 1;
  Name := 'global';
  Counter := 0;
  Shadow;
  Writeln('global Value ' + IntToStr(Value) + ' counter ' + IntToStr(Counter));
  Writeln(Name2(Name) + ' ' + Name);
  MixedCase;

  O.Value := 10;
  O.Inner.Value := 20;
  O.Inner.Name := 'inner';
  with O do
  begin
    Writeln('with outer ' + IntToStr(Value) + ' global name ' + Name);
    with Inner do
      Writeln('with inner ' + IntToStr(Value) + ' ' + Name);
    Value := Value + 1;
  end;
  Writeln('outer now ' + IntToStr(O.Value) + ' global Value ' + IntToStr(Value));

  { a comment with (* nested *) and // inside }
  (* another { with braces } inside *)
  // a line comment with { and (* that do not open anything
  S := '{not a comment}' + '(*nor this*)' + '//nor this';
  Writeln(S);
  S := 'a' + { inline comment } 'b' (* another *) + 'c'; // trailing
  Writeln(S);
  Writeln('literals ' + IntToStr($aBcD) + ' ' + IntToStr($0) + ' ' + #$41#066 + #9'|' + ' ' +
    IntToStr(1000000) + ' ' + IntToStr(007));
  X := 5;
  Y_2 := 3;
  _under := -X;
  Writeln('identifiers ' + IntToStr(X + Y_2 + _under));
  Writeln('precedence ' + B(not False = True) + B(not (1 = 2)) + IntToStr(not 0) + ' ' +
    IntToStr(-2 * 3) + ' ' + IntToStr(2 * -3) + ' ' + IntToStr(-X * -Y_2) + ' ' +
    IntToStr(- X + Y_2) + ' ' + IntToStr(-(X + Y_2)) + ' ' + IntToStr(X - -Y_2) + ' ' +
    IntToStr(+X) + ' ' + IntToStr(X * Y_2 mod 4) + ' ' + IntToStr(X or Y_2 and 1) + ' ' +
    B((X > 3) and (Y_2 < 4) or False) + B(X in [1..5]) + B(not (X in [6, 7])));
  Writeln('spacing '+IntToStr(X+Y_2)+IntToStr(X   *   2));
  Writeln(
    'multi'
    +
    'line'
  );
  if X > 0 then if Y_2 > 10 then Writeln('inner then') else Writeln('dangling else binds inner');
  begin
    begin
      Writeln('nested blocks');
    end;
  end;
  ;;
  Writeln('empty statements ok');
end.
