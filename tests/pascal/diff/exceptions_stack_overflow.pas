program exceptions_stack_overflow;
{ Recursion without end stops the program with a runtime error (a stack overflow),
  not a crash; the output before it stays. Free Pascal needs stack checking for
  that, hence the directive (our engine reads it as a comment). }
{$S+}
uses SysUtils;

function Down(N: Integer): Integer;
var
  Pad: array[1..16] of Integer;
begin
  Pad[1] := N;
  Result := Down(N + 1) + Pad[1];
end;

begin
  Writeln('before the recursion');
  Writeln(IntToStr(Down(0)));
  Writeln('not reached');
end.
