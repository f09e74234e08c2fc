program arrays_records_nested;
{ Structured values inside each other: records holding static arrays of records
  with strings (copied deeply on assignment), records holding dynamic arrays
  (the array is shared), Copy of an array of arrays (outer level only), open
  arrays of records, sets inside records and sets as parameters. }
uses SysUtils;

type
  TTag = record
    Name: string;
    Level: Integer;
  end;
  TDoc = record
    Title: string;
    Tags: array[1..2] of TTag;
    Pages: array of Integer;
    Flags: set of 0..15;
  end;
  TGrid = array of array of Integer;
  TCharSet = set of Char;

function FlagsText(const F: TDoc): string;
var
  I: Integer;
begin
  Result := '';
  for I := 0 to 15 do
    if I in F.Flags then
      Result := Result + IntToStr(I) + ',';
end;

function DocText(const D: TDoc): string;
var
  I: Integer;
begin
  Result := D.Title + ' tags ' + D.Tags[1].Name + '/' + IntToStr(D.Tags[1].Level) + ' ' +
    D.Tags[2].Name + '/' + IntToStr(D.Tags[2].Level) + ' pages';
  for I := 0 to High(D.Pages) do
    Result := Result + ' ' + IntToStr(D.Pages[I]);
  Result := Result + ' flags ' + FlagsText(D);
end;

function TotalLevel(const Tags: array of TTag): Integer;
var
  I: Integer;
begin
  Result := 0;
  for I := Low(Tags) to High(Tags) do
    Result := Result + Tags[I].Level;
end;

procedure Promote(var Tags: array of TTag);
var
  I: Integer;
begin
  for I := 0 to High(Tags) do
  begin
    Tags[I].Level := Tags[I].Level + 1;
    Tags[I].Name := UpperCase(Tags[I].Name);
  end;
end;

function Evens(S: TCharSet): string;
var
  C: Char;
begin
  Result := '';
  for C := '0' to '9' do
    if C in S then
      Result := Result + C;
end;

procedure AddDigit(var S: TCharSet; D: Integer);
begin
  S := S + [Chr(Ord('0') + D)];
end;

var
  A, B: TDoc;
  G, H: TGrid;
  Tags: array of TTag;
  Digits: TCharSet;
  I: Integer;
begin
  A.Title := 'first';
  A.Tags[1].Name := 'red';
  A.Tags[1].Level := 1;
  A.Tags[2].Name := 'blue';
  A.Tags[2].Level := 2;
  SetLength(A.Pages, 3);
  A.Pages[0] := 10;
  A.Pages[1] := 11;
  A.Pages[2] := 12;
  A.Flags := [1, 3, 15];
  B := A;
  B.Title := 'second';
  B.Tags[1].Name[1] := 'R';
  B.Tags[2].Level := 20;
  B.Pages[0] := 99;
  B.Flags := B.Flags - [3] + [4];
  Writeln('A ' + DocText(A));
  Writeln('B ' + DocText(B));
  SetLength(B.Pages, 4);
  B.Pages[1] := -1;
  Writeln('after SetLength A ' + DocText(A));
  Writeln('after SetLength B ' + DocText(B));
  Promote(A.Tags);
  Writeln('promoted ' + DocText(A) + ' total ' + IntToStr(TotalLevel(A.Tags)) + ' B total ' +
    IntToStr(TotalLevel(B.Tags)));

  SetLength(Tags, 3);
  for I := 0 to 2 do
  begin
    Tags[I].Name := 't' + IntToStr(I);
    Tags[I].Level := I * 5;
  end;
  Promote(Tags);
  Writeln('dynamic tags ' + Tags[0].Name + Tags[2].Name + ' total ' + IntToStr(TotalLevel(Tags)));

  SetLength(G, 2, 2);
  G[0][0] := 1;
  G[1][1] := 4;
  H := Copy(G);
  H[0][0] := 100;
  SetLength(H, 3);
  SetLength(H[2], 1);
  H[2][0] := 7;
  Writeln('grid G ' + IntToStr(G[0][0]) + ' ' + IntToStr(G[1][1]) + ' len ' + IntToStr(Length(G)) +
    ' H ' + IntToStr(H[0][0]) + ' len ' + IntToStr(Length(H)));

  Digits := ['0', '2'];
  for I := 2 to 4 do
    AddDigit(Digits, I * 2);
  Writeln('digits ' + Evens(Digits) + ' value param ' + Evens(Digits + ['9']) + ' kept ' + Evens(Digits));
end.
