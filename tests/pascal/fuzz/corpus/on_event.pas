program Ev;
var Count: Integer; Log: string;
procedure OnEvent(const Url: string);
var i: Integer;
begin
  Inc(Count);
  for i := 1 to 3 do Log := Log + Shout(Url);
  Bump(Count);
  Writeln(Log + IntToStr(Count));
end;
begin
  Count := 0;
  OnEvent('first');
end.
