program strings_copy_edges;
{ Copy, Delete, Insert and Pos with indexes and counts at and past the edges. }
uses SysUtils;

procedure Show(const Name, S: string);
begin
  Writeln(Name + '=[' + S + '] len=' + IntToStr(Length(S)));
end;

procedure TryCopy(const S: string; Index, Count: Integer);
begin
  Show('Copy(' + S + ',' + IntToStr(Index) + ',' + IntToStr(Count) + ')', Copy(S, Index, Count));
end;

procedure TryDelete(const S: string; Index, Count: Integer);
var
  T: string;
begin
  T := S;
  Delete(T, Index, Count);
  Show('Delete(' + S + ',' + IntToStr(Index) + ',' + IntToStr(Count) + ')', T);
end;

procedure TryInsert(const Sub, S: string; Index: Integer);
var
  T: string;
begin
  T := S;
  Insert(Sub, T, Index);
  Show('Insert(' + Sub + ',' + S + ',' + IntToStr(Index) + ')', T);
end;

procedure TryPos(const Sub, S: string);
begin
  Writeln('Pos(' + Sub + ',' + S + ')=' + IntToStr(Pos(Sub, S)));
end;

const
  Base = 'abcdef';
var
  I, J: Integer;
  S: string;
begin
  TryCopy(Base, 1, 3);
  TryCopy(Base, 0, 3);
  TryCopy(Base, -5, 3);
  TryCopy(Base, 4, 100);
  TryCopy(Base, 6, 1);
  TryCopy(Base, 7, 1);
  TryCopy(Base, 100, 2);
  TryCopy(Base, 2, 0);
  TryCopy(Base, 2, -1);
  TryCopy(Base, 1, MaxInt);
  TryCopy('', 1, 1);
  TryCopy('', 0, 0);
  { every window of a short string }
  for I := -1 to 5 do
  begin
    S := '';
    for J := -1 to 5 do
      S := S + '[' + Copy('xyz', I, J) + ']';
    Writeln('row ' + IntToStr(I) + ': ' + S);
  end;

  TryDelete(Base, 1, 1);
  TryDelete(Base, 0, 2);
  TryDelete(Base, -1, 2);
  TryDelete(Base, 3, 2);
  TryDelete(Base, 5, 100);
  TryDelete(Base, 6, 1);
  TryDelete(Base, 7, 1);
  TryDelete(Base, 2, 0);
  TryDelete(Base, 2, -3);
  TryDelete(Base, 1, MaxInt);
  TryDelete('', 1, 1);

  TryInsert('XY', Base, 1);
  TryInsert('XY', Base, 0);
  TryInsert('XY', Base, -4);
  TryInsert('XY', Base, 4);
  TryInsert('XY', Base, 6);
  TryInsert('XY', Base, 7);
  TryInsert('XY', Base, 100);
  TryInsert('', Base, 3);
  TryInsert('XY', '', 1);
  TryInsert('XY', '', 5);

  TryPos('a', Base);
  TryPos('f', Base);
  TryPos('cd', Base);
  TryPos('fg', Base);
  TryPos('abcdefg', Base);
  TryPos('', Base);
  TryPos('a', '');
  TryPos('', '');
  TryPos('A', Base);
  TryPos('ana', 'bananas');
  TryPos('nas', 'bananas');
  TryPos(Base, Base);
end.
