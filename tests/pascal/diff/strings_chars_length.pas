program strings_chars_length;
{ Character access, Length, SetLength, value semantics, joining chars and strings,
  character-code literals and doubled quotes. }
uses SysUtils;

function Codes(const S: string): string;
var
  I: Integer;
begin
  Result := '';
  for I := 1 to Length(S) do
  begin
    if I > 1 then
      Result := Result + ' ';
    Result := Result + IntToStr(Ord(S[I]));
  end;
end;

procedure Upper(var S: string);
var
  I: Integer;
begin
  for I := 1 to Length(S) do
    if (S[I] >= 'a') and (S[I] <= 'z') then
      S[I] := Chr(Ord(S[I]) - 32);
end;

function Reverse(S: string): string;
var
  I: Integer;
  C: Char;
begin
  for I := 1 to Length(S) div 2 do
  begin
    C := S[I];
    S[I] := S[Length(S) - I + 1];
    S[Length(S) - I + 1] := C;
  end;
  Result := S;
end;

var
  S, T, U: string;
  C, D: Char;
  I: Integer;
begin
  S := 'hello';
  Writeln('len ' + IntToStr(Length(S)));
  Writeln('first ' + S[1] + ' last ' + S[Length(S)]);
  S[1] := 'J';
  Writeln(S);
  T := S;
  T[2] := 'E';
  Writeln('S=' + S + ' T=' + T);
  U := T;
  Upper(U);
  Writeln('T=' + T + ' U=' + U);
  Writeln('reverse ' + Reverse(S) + ' original ' + S);

  SetLength(S, 3);
  Writeln('shrunk [' + S + '] ' + IntToStr(Length(S)));
  SetLength(S, 6);
  S[4] := 'x';
  S[5] := 'y';
  S[6] := 'z';
  Writeln('grown [' + S + '] ' + IntToStr(Length(S)));
  SetLength(S, 0);
  Writeln('empty [' + S + '] ' + IntToStr(Length(S)));
  SetLength(T, 4);
  for I := 1 to 4 do
    T[I] := Chr(Ord('0') + I);
  Writeln('filled ' + T);

  C := 'a';
  D := 'b';
  S := C + D;
  Writeln('chars ' + S + ' ' + IntToStr(Length(S)));
  S := C + 'mid' + D + C;
  Writeln(S);
  S := '';
  for C := 'a' to 'f' do
    S := S + C;
  Writeln('loop ' + S);
  S := '';
  for I := 1 to 5 do
    S := S + Chr(64 + I) + '-';
  Writeln(S);

  S := 'line1'#13#10'line2';
  Writeln('crlf ' + IntToStr(Length(S)) + ' codes ' + Codes(Copy(S, 5, 4)));
  S := 'a'#9'b';
  Writeln('tab ' + Codes(S));
  S := #65#66#67;
  Writeln('hashes ' + S);
  S := #$41#$61;
  Writeln('hex hashes ' + S);
  S := 'it''s';
  Writeln(S + ' ' + IntToStr(Length(S)));
  S := '''';
  Writeln('quote ' + S + ' ' + IntToStr(Length(S)));
  S := '''''';
  Writeln('two quotes ' + S + ' ' + IntToStr(Length(S)));
  S := 'x' + '' + 'y' + '';
  Writeln('joined ' + S);
  Writeln('compare ' + IntToStr(Ord('abc' < 'abd')) + IntToStr(Ord('ab' < 'abc')) +
    IntToStr(Ord('b' > 'abc')) + IntToStr(Ord('ABC' = 'abc')) + IntToStr(Ord('' < 'a')));
  C := 'z';
  Writeln('char vs string ' + IntToStr(Ord(C = 'z')) + IntToStr(Ord('z' = C)));
  Writeln('char code ' + IntToStr(Ord(C)) + ' ' + Chr(Ord(C) - 25));
  S := StringOfChar('*', 5) + StringOfChar('-', 0);
  Writeln(S);
  S := 'a'#0'b'#0;
  Writeln('embedded zero ' + IntToStr(Length(S)) + ' ' + Codes(S) + ' pos ' + IntToStr(Pos(#0, S)) +
    ' copy ' + IntToStr(Length(Copy(S, 2, 3))));
  T := S + S;
  Writeln('joined zeros ' + IntToStr(Length(T)) + ' ' + IntToStr(Ord(T = S + 'a'#0'b'#0)));
  S := #200'x';
  Writeln('high bytes ' + Codes(S) + ' ' + IntToStr(Ord(S > 'z')) + IntToStr(Ord(#255 > #128)) +
    IntToStr(Ord('Z' < 'a')));
end.
