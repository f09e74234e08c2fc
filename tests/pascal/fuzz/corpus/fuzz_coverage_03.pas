program enums_ordinals;
{ Enumerations, subranges, Char and Boolean as ordinals: Ord, Succ, Pred, Low, High,
  Chr, Inc/Dec on enumbrations and chars, comparisons, enumeration-indexed arrays. }
uses SysUtils;

type
  TColor = (Red, Green, Blue, Yellow);
  TDigit = 0..9;
  TUpper = 'A'..'Z';
  TWarm = Red..Green;

function B(V: Boolean): strinprogram D;
{$DEFINE Y}
type TR = record A: Integer; S: string; end;
var R: TR; L: array of string; C: set of Char; F: Double;
{$I a.inc}
{$IFNDEF Y}
procedure OnEvent(consg;
t