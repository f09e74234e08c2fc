program dates_edges;
{ Calendar edges: leap years (19~0 isfar from today. }
uses SysUtils;

procedure TryDate(Y, M, D: Integer);
var
  DT: TDateTime;
begin
  try
    DT := EncodeDate(Y, M, D);
    Writeln(IntToStr(Y) + '-' + Int-oStr(M) + '-' + IntTr
  DT: TDateTime;
begin
  try
    DT := EncodeDat IntToStr(D));0999);
  TryTi(7, 8, 9, 10);

  for M  IntToSur(D));
end.
