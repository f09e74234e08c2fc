program sets_operations;
{ Sets of chars, bytes, enumerations and subranges: constructors with ranges,
  in, union, difference, intersection, comparison and subset tests. }
uses SysUtils;

type
  TDay = (Mon, Tue, Wed, Thu, Fri, Sat, Sun);
  TDays = set of TDay;
  TChars = set of Char;
  TSmall = 1..20;
  TSmallSet = set of TSmall;
  TByteSet = set of Byte;

const
  Weekend: TDays = [Sat, Sun];
  Vowels: TChars = ['a', 'e', 'i', 'o', 'u'];

function B(V: Boolean): string;
begin
  if V then
    Result := 'T'
  else
    Result := 'F';
end;

function DaysText(S: TDays): string;
var
  D: TDay;
begin
  Result := '[';
  for D := Low(TDay) to High(TDay) do
    if D in S then
      Result := Result + IntToStr(Ord(D));
  Result := Result + ']';
end;

function CharsText(const S: TChars): string;
var
  C: Char;
begin
  Result := '';
  for C := #0 to #255 do
    if C in S then
      Result := Result + C;
  Result := '{' + Result + '}';
end;

function BytesText(S: TByteSet): string;
var
  I: Integer;
begin
  Result := '';
  for I := 0 to 255 do
    if I in S then
      Result := Result + IntToStr(I) + ' ';
  Result := '<' + Result + '>';
end;

function SmallText(S: TSmallSet): string;
var
  I: TSmall;
begin
  Result := '';
  for I := Low(TSmall) to High(TSmall) do
    if I in S then
      Result := Result + IntToStr(I) + ',';
end;

var
  Work, All, Days: TDays;
  Letters, Digits, Mixed: TChars;
  Bytes: TByteSet;
  Small: TSmallSet;
  C: Char;
  I, Lo, Hi: Integer;
  D: TDay;
  S: string;
begin
  Work := [Mon..Fri];
  All := [Low(TDay)..High(TDay)];
  Writeln('work ' + DaysText(Work) + ' weekend ' + DaysText(Weekend) + ' all ' + DaysText(All));
  Writeln('union ' + DaysText(Work + Weekend) + ' diff ' + DaysText(All - Work) +
    ' inter ' + DaysText(Work * [Thu..Sun]) + ' empty ' + DaysText([]));
  Writeln('eq ' + B(Work + Weekend = All) + B(Work = Weekend) + B(Work <> Weekend) +
    B([] = Work * Weekend));
  Writeln('subset ' + B(Weekend <= All) + B(All <= Weekend) + B(All >= Work) +
    B([] <= Work) + B(Work <= Work));
  Days := [];
  for D := Mon to Sun do
    if Odd(Ord(D)) then
      Days := Days + [D];
  Writeln('odd days ' + DaysText(Days));
  Days := Days - [Tue];
  Days := Days + [Wed, Sun];
  Writeln('edited ' + DaysText(Days));
  D := Fri;
  Writeln('Fri in work ' + B(D in Work) + ', in weekend ' + B(D in Weekend) +
    ', Succ in weekend ' + B(Succ(D) in Weekend));

  Letters := ['a'..'z', 'A'..'Z'];
  Digits := ['0'..'9'];
  Mixed := Letters + Digits + ['_'];
  Writeln('vowels ' + CharsText(Vowels));
  Writeln('digits ' + CharsText(Digits));
  Writeln('upper consonants ' + CharsText(Letters * ['A'..'Z'] - ['A', 'E', 'I', 'O', 'U']));
  S := 'Hello_World 42!';
  for I := 1 to Length(S) do
    if S[I] in Mixed then
      Writeln(S[I] + ' ident' + B(S[I] in Vowels) + B(S[I] in Digits))
    else
      Writeln(IntToStr(Ord(S[I])) + ' other');
  Writeln('edge chars ' + B(#0 in Mixed) + B(#255 in Mixed) + B(#255 in [#200..#255]) +
    B(#0 in [#0]));

  Bytes := [0, 7, 100..103, 255];
  Writeln('bytes ' + BytesText(Bytes));
  Lo := 10;
  Hi := 14;
  Bytes := Bytes + [Lo..Hi] - [101];
  Writeln('bytes ' + BytesText(Bytes));
  Bytes := [Hi..Lo];
  Writeln('reversed range ' + BytesText(Bytes));
  I := 200;
  Writeln('200 in ' + B(I in [199..201]) + B(I in [1, 2, 3]) + B(I + 1 in [201]));

  Small := [1, 5..8, 20];
  Writeln('small ' + SmallText(Small));
  Small := Small * [6..20];
  Writeln('small ' + SmallText(Small));
  Small := [];
  for I := 1 to 20 do
    if I mod 3 = 0 then
      Small := Small + [I];
  Writeln('multiples ' + SmallText(Small));
end.
