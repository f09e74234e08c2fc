program strings_aliasing_limits;
{ Strings used as both source and target (Insert(S, S, ...), S := S + S, var
  parameters aliasing other variables), counts and indexes near MaxInt and
  Low(Integer) that overflow a naive Index + Count, SetLength with odd sizes,
  and the less common edges of Pos, Trim, UpperCase and StringReplace. }
uses SysUtils;

procedure ChangeFirst(var A, B: string);
begin
  A[1] := 'X';
  B := B + '!';
end;

procedure Show(const Name, S: string);
begin
  Writeln(Name + ' [' + S + '] ' + IntToStr(Length(S)));
end;

var
  S, T, U: string;
  I: Integer;
begin
  S := 'abc';
  S := S + S;
  Show('doubled', S);
  S := Copy(S, 2, 3) + S + Copy(S, 1, 1);
  Show('self copy', S);
  S := 'abc';
  Insert(S, S, 2);
  Show('insert self', S);
  S := 'abcdef';
  T := S;
  Delete(S, 2, 2);
  Show('delete shared', S);
  Show('other kept', T);
  S := 'hello';
  T := S;
  ChangeFirst(S, T);
  Show('var A', S);
  Show('var B', T);
  S := 'same';
  ChangeFirst(S, S);
  Show('both aliases', S);
  S := 'abc';
  U := S;
  SetLength(U, Length(U));
  U[1] := 'Z';
  Show('SetLength same size unshares', S);
  Show('copy', U);

  S := 'abcdef';
  Show('Copy 2 MaxInt', Copy(S, 2, MaxInt));
  Show('Copy MaxInt 1', Copy(S, MaxInt, 1));
  Show('Copy MaxInt MaxInt', Copy(S, MaxInt, MaxInt));
  Show('Copy Low 3', Copy(S, Low(Integer), 3));
  Show('Copy 3 Low', Copy(S, 3, Low(Integer)));
  Show('Copy -1 MaxInt', Copy(S, -1, MaxInt));
  T := S;
  Delete(T, 3, MaxInt);
  Show('Delete 3 MaxInt', T);
  T := S;
  Delete(T, MaxInt, MaxInt);
  Show('Delete MaxInt MaxInt', T);
  T := S;
  Delete(T, Low(Integer), MaxInt);
  Show('Delete Low MaxInt', T);
  T := S;
  Delete(T, 2, Low(Integer));
  Show('Delete 2 Low', T);
  T := S;
  Insert('_', T, MaxInt);
  Show('Insert MaxInt', T);
  T := S;
  Insert('_', T, Low(Integer));
  Show('Insert Low', T);

  S := 'abc';
  SetLength(S, 0);
  SetLength(S, 2);
  S[1] := 'p';
  S[2] := 'q';
  Show('regrown', S);
  SetLength(S, 1);
  Show('one left', S);

  Writeln('Pos overlaps ' + IntToStr(Pos('aab', 'aaab')) + ' ' + IntToStr(Pos('abab', 'abaabab')) + ' ' +
    IntToStr(Pos('aa', 'a')) + ' ' + IntToStr(Pos('c', 'abc')) + ' ' + IntToStr(Pos('abc', 'abc')));
  Show('Trim keeps high bytes', Trim(#200' x '#201));
  Show('Trim control chars', Trim(#1#2'y'#31#0));
  Show('UpperCase ascii only', UpperCase('ab'#224'z'));
  Show('LowerCase ascii only', LowerCase('AB'#192'Z'));
  Show('replace in empty', StringReplace('', 'x', 'y', [rfReplaceAll]));
  Show('replace grows', StringReplace('a.b.c', '.', '...', [rfReplaceAll]));
  Show('replace with pattern in result', StringReplace('aaa', 'a', 'aa', [rfReplaceAll]));
  Show('replace case', StringReplace('Hello HELLO hello', 'hello', 'bye', [rfReplaceAll, rfIgnoreCase]));
  Show('replace first only', StringReplace('x-x-x', '-', '+', []));

  S := '';
  for I := 1 to 1000 do
    S := S + Chr(Ord('a') + I mod 26);
  T := S;
  for I := 1 to 1000 do
    if I mod 100 = 0 then
      T[I] := '#';
  Writeln('long ' + IntToStr(Length(S)) + ' ' + Copy(S, 95, 10) + ' ' + Copy(T, 95, 10) + ' ' +
    IntToStr(Pos('#', S)) + ' ' + IntToStr(Pos('#', T)));
end.
