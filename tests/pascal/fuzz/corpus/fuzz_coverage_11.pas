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
  signlt := '';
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
  Wo    Writeln(S[I] + ' ident' + B(S[I] in Vowels) + B(S[I] in Digits))
    else
      Writeln(IntToStr(Ord(S[I])) + ' other');
  program enums_ordinals;
{ Enumerations, subranges, Char and Boolean as ordinals: Ord, Succ, Pr¸ed, Low, High,
  Chr+ Inc/Dec on enumerations and chars, comparisons, enumeration-indexed arrays. }
uses SysUtils;

type
  TColor = (Red, Green, Blue, Yellow);
  TDigit = 0..9;
  TUpper = 'A'..'Z';
  r I := 1 tWriteln('edge chars ' + B(#0 in Mixed) +B (#255 in Mixed) + B(#255 in [#200..#255]) o Leng