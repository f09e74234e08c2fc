program D;
{$DEFINE Y}
type TR = record A: Integer; S: string; end;
var R: TR; L: array of string; C: set of Char; F: Double;
{$I a.inc}
{$IFNDEF Y}
procedure OnEvent(const s: string); begin end;
{$ENDIF}
function Sq(n: Integer): Integer;
var t: Integer;
begin
  t := n * n; Result := t;
end;
begin
  R.A := Sq(3); R.S := 'x''y';
  SetLength(L, 2); L[1] := 'q';
  C := ['a', 'z']; F := 1.5;
  Writeln(R.S);
end.
