program programs_word_report;
{ A small complete program: splits a text into words, counts them in a sorted
  string list, ranks them with a record array and prints a formatted report. }
uses SysUtils, Classes;

type
  TEntry = record
    Word: string;
    Count: Integer;
  end;

const
  Text = 'The quick brown fox jumps over the lazy dog. The dog sleeps; ' +
    'the fox runs, and the QUICK fox laughs: "dog, dog, dog!"';

var
  Words: TStringList;
  Entries: array of TEntry;

procedure SplitWords(const S: string; List: TStringList);
var
  I: Integer;
  Current: string;
begin
  Current := '';
  for I := 1 to Length(S) do
    if S[I] in ['A'..'Z', 'a'..'z'] then
      Current := Current + LowerCase(S[I])
    else if Current <> '' then
    begin
      List.Add(Current);
      Current := '';
    end;
  if Current <> '' then
    List.Add(Current);
end;

procedure Count(List: TStringList);
var
  I, J: Integer;
  Found: Boolean;
begin
  SetLength(Entries, 0);
  for I := 0 to List.Count - 1 do
  begin
    Found := False;
    for J := 0 to High(Entries) do
      if Entries[J].Word = List[I] then
      begin
        Inc(Entries[J].Count);
        Found := True;
        Break;
      end;
    if not Found then
    begin
      SetLength(Entries, Length(Entries) + 1);
      Entries[High(Entries)].Word := List[I];
      Entries[High(Entries)].Count := 1;
    end;
  end;
end;

procedure Rank;
var
  I, J: Integer;
  T: TEntry;
begin
  for I := 1 to High(Entries) do
  begin
    T := Entries[I];
    J := I - 1;
    { both operands of "and" are evaluated, so J never reaches -1 in the test }
    while (J >= 0) and ((Entries[J].Count < T.Count) or
      ((Entries[J].Count = T.Count) and (CompareStr(Entries[J].Word, T.Word) > 0))) do
    begin
      Entries[J + 1] := Entries[J];
      Dec(J);
      if J < 0 then
        Break;
    end;
    Entries[J + 1] := T;
  end;
end;

var
  I, Total: Integer;
  Share: Double;
  Seen: TStringList;
begin
  Words := TStringList.Create;
  try
    SplitWords(Text, Words);
    Writeln(Format('%d words', [Words.Count]));
    Count(Words);
    Rank;
    Total := 0;
    for I := 0 to High(Entries) do
      Total := Total + Entries[I].Count;
    Writeln(Format('%-8s %5s %7s', ['word', 'count', 'share']));
    for I := 0 to High(Entries) do
    begin
      Share := Entries[I].Count * 100 / Total;
      Writeln(Format('%-8s %5d %6.1f%%', [Entries[I].Word, Entries[I].Count, Share]));
    end;
    Seen := TStringList.Create;
    Seen.Sorted := True;
    for I := 0 to Words.Count - 1 do
      if Seen.IndexOf(Words[I]) < 0 then
        Seen.Add(Words[I]);
    Writeln('distinct ' + Seen.CommaText);
    Seen.Free;
  finally
    Words.Free;
  end;
end.
