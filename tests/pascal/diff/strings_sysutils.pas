program strings_sysutils;
{ SysUtils string routines: case, trimming, replacing, quoting, comparing,
  and conversions between integers and text. }
uses SysUtils;

function Sign(N: Integer): string;
begin
  if N < 0 then
    Result := '<'
  else if N > 0 then
    Result := '>'
  else
    Result := '=';
end;

function B(V: Boolean): string;
begin
  if V then
    Result := 'TRUE'
  else
    Result := 'FALSE';
end;

procedure Replace(const S, Old, New: string);
begin
  Writeln('[' + StringReplace(S, Old, New, []) + '] [' +
    StringReplace(S, Old, New, [rfReplaceAll]) + '] [' +
    StringReplace(S, Old, New, [rfIgnoreCase]) + '] [' +
    StringReplace(S, Old, New, [rfReplaceAll, rfIgnoreCase]) + ']');
end;

const
  Ints: array[0..9] of string = ('0', '-0', '+5', '$ff', '$7FFFFFFF', '2147483647',
    '-2147483648', ' 12', '0012', '-$10');
  Bad: array[0..7] of string = ('', 'abc', '12x', '1.5', '12 ', '-', '$', '1e3');
var
  I: Integer;
begin
  Writeln(UpperCase('Hello, World! 123 xyz'));
  Writeln(LowerCase('Hello, World! 123 XYZ'));
  Writeln(AnsiUpperCase('mixed Case'));
  Writeln(AnsiLowerCase('MIXED Case'));

  Writeln('[' + Trim('  padded  ') + ']');
  Writeln('[' + Trim(#9#13#10' tabs'#9' '#10) + ']');
  Writeln('[' + Trim('') + '][' + Trim('    ') + '][' + Trim('x') + ']');
  Writeln('[' + Trim(' a b ') + ']');

  Replace('one two one two', 'one', '1');
  Replace('One two ONE two', 'one', '1');
  Replace('aaaa', 'aa', 'a');
  Replace('abc', 'x', 'y');
  Replace('abc', 'b', '');
  Replace('abcabc', 'abc', 'abcabc');
  Replace('', 'a', 'b');

  Writeln(QuotedStr('plain'));
  Writeln(QuotedStr('it''s'));
  Writeln(QuotedStr(''));
  Writeln(QuotedStr(''''));

  Writeln(Sign(CompareText('abc', 'ABC')) + Sign(CompareText('abc', 'abd')) +
    Sign(CompareText('b', 'A')) + Sign(CompareText('ab', 'abc')) + Sign(CompareText('', '')) +
    Sign(CompareText('Z', 'a')));
  Writeln(Sign(CompareStr('abc', 'ABC')) + Sign(CompareStr('abc', 'abd')) +
    Sign(CompareStr('b', 'A')) + Sign(CompareStr('ab', 'abc')) + Sign(CompareStr('x', 'x')) +
    Sign(CompareStr('Z', 'a')));
  Writeln(B(SameText('Hello', 'hELLO')) + ' ' + B(SameText('Hello', 'Hell')) + ' ' +
    B(SameText('', '')));

  Writeln(IntToHex(255, 1) + ' ' + IntToHex(255, 4) + ' ' + IntToHex(0, 2) + ' ' +
    IntToHex(-1, 2) + ' ' + IntToHex(MaxInt, 1) + ' ' + IntToHex(-MaxInt - 1, 8) + ' ' +
    IntToHex(48879, 0) + ' ' + IntToHex(4096, 6));

  for I := Low(Ints) to High(Ints) do
    Writeln('StrToInt(' + Ints[I] + ')=' + IntToStr(StrToInt(Ints[I])) +
      ' def=' + IntToStr(StrToIntDef(Ints[I], -99)));
  for I := Low(Bad) to High(Bad) do
    Writeln('StrToIntDef(' + Bad[I] + ')=' + IntToStr(StrToIntDef(Bad[I], -99)));

  Writeln(IntToStr(0) + ' ' + IntToStr(-1) + ' ' + IntToStr(MaxInt) + ' ' + IntToStr(-MaxInt - 1));
  Writeln(StringOfChar('a', 0) + StringOfChar('=', 3) + StringOfChar('x', -2) + '|');
end.
