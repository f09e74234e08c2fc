program programs_calculator;
{ A small complete program: a recursive-descent evaluator for integer expressions
  with variables, using records, enumerations, sets, case, a string list for the
  variables and exceptions for syntax errors. }
uses SysUtils, Classes;

type
  TKind = (tkNumber, tkName, tkOp, tkLParen, tkRParen, tkEnd);
  TToken = record
    Kind: TKind;
    Text: string;
    Value: Integer;
  end;

var
  Src: string;
  Pos0: Integer;
  Tok: TToken;
  Vars: TStringList;

{ the character at I, #0 past the end: "and" evaluates both operands, so a bounds
  test cannot guard an index in the same expression }
function CharAt(I: Integer): Char;
begin
  if I <= Length(Src) then
    Result := Src[I]
  else
    Result := #0;
end;

procedure NextToken;
var
  Start: Integer;
begin
  while CharAt(Pos0) = ' ' do
    Inc(Pos0);
  if Pos0 > Length(Src) then
  begin
    Tok.Kind := tkEnd;
    Tok.Text := '';
    Exit;
  end;
  Start := Pos0;
  case Src[Pos0] of
    '0'..'9':
      begin
        while CharAt(Pos0) in ['0'..'9'] do
          Inc(Pos0);
        Tok.Kind := tkNumber;
        Tok.Text := Copy(Src, Start, Pos0 - Start);
        Tok.Value := StrToInt(Tok.Text);
      end;
    'a'..'z', 'A'..'Z', '_':
      begin
        while CharAt(Pos0) in ['a'..'z', 'A'..'Z', '_', '0'..'9'] do
          Inc(Pos0);
        Tok.Kind := tkName;
        Tok.Text := LowerCase(Copy(Src, Start, Pos0 - Start));
      end;
    '+', '-', '*', '/', '%', '^':
      begin
        Tok.Kind := tkOp;
        Tok.Text := Src[Pos0];
        Inc(Pos0);
      end;
    '(':
      begin
        Tok.Kind := tkLParen;
        Tok.Text := '(';
        Inc(Pos0);
      end;
    ')':
      begin
        Tok.Kind := tkRParen;
        Tok.Text := ')';
        Inc(Pos0);
      end;
  else
    raise Exception.Create('unexpected character ' + QuotedStr(Src[Pos0]) + ' at ' + IntToStr(Pos0));
  end;
end;

function Expr: Integer; forward;

function Power(B, E: Integer): Integer;
begin
  Result := 1;
  while E > 0 do
  begin
    Result := Result * B;
    Dec(E);
  end;
end;

function Factor: Integer;
var
  Name: string;
begin
  case Tok.Kind of
    tkNumber:
      begin
        Result := Tok.Value;
        NextToken;
      end;
    tkName:
      begin
        Name := Tok.Text;
        if Vars.Values[Name] = '' then
          raise Exception.Create('unknown variable ' + Name);
        Result := StrToInt(Vars.Values[Name]);
        NextToken;
      end;
    tkLParen:
      begin
        NextToken;
        Result := Expr;
        if Tok.Kind <> tkRParen then
          raise Exception.Create('missing )');
        NextToken;
      end;
    tkOp:
      if Tok.Text = '-' then
      begin
        NextToken;
        Result := -Factor;
      end
      else
        raise Exception.Create('unexpected operator ' + Tok.Text);
  else
    raise Exception.Create('unexpected end');
  end;
  if (Tok.Kind = tkOp) and (Tok.Text = '^') then
  begin
    NextToken;
    Result := Power(Result, Factor);
  end;
end;

function Term: Integer;
var
  Op: string;
  R: Integer;
begin
  Result := Factor;
  while (Tok.Kind = tkOp) and ((Tok.Text = '*') or (Tok.Text = '/') or (Tok.Text = '%')) do
  begin
    Op := Tok.Text;
    NextToken;
    R := Factor;
    case Op[1] of
      '*': Result := Result * R;
      '/': Result := Result div R;
      '%': Result := Result mod R;
    end;
  end;
end;

function Expr: Integer;
var
  Op: string;
begin
  Result := Term;
  while (Tok.Kind = tkOp) and ((Tok.Text = '+') or (Tok.Text = '-')) do
  begin
    Op := Tok.Text;
    NextToken;
    if Op = '+' then
      Result := Result + Term
    else
      Result := Result - Term;
  end;
end;

function Evaluate(const S: string): string;
var
  V: Integer;
begin
  Src := S;
  Pos0 := 1;
  try
    NextToken;
    V := Expr;
    if Tok.Kind <> tkEnd then
      raise Exception.Create('trailing ' + Tok.Text);
    Result := IntToStr(V);
  except
    on E: Exception do
      Result := 'error: ' + E.Message;
  end;
end;

const
  Inputs: array[0..13] of string = ('1 + 2 * 3', '(1 + 2) * 3', '-7 / 2', '-7 % 3', '2 ^ 10',
    '2 ^ 3 ^ 2', 'x * y - z', '(x + 1) * (y - 1) % 7', '10 / (y - 5)', '3 +', '4 $ 4', 'unknown + 1',
    '((2)', '100000 * 100000');
var
  I: Integer;
begin
  Vars := TStringList.Create;
  try
    Vars.Add('x=6');
    Vars.Add('y=5');
    Vars.Values['z'] := '-4';
    for I := Low(Inputs) to High(Inputs) do
      Writeln(Inputs[I] + ' = ' + Evaluate(Inputs[I]));
  finally
    Vars.Free;
  end;
end.
