program dates_incday;
{ IncDay and DaysBetween (unit DateUtils) on fixed dates. }
uses SysUtils, DateUtils;

procedure Between(A, B: TDateTime);
begin
  Writeln(FormatDateTime('yyyy-mm-dd hh:nn', A) + ' .. ' + FormatDateTime('yyyy-mm-dd hh:nn', B) +
    ' = ' + IntToStr(DaysBetween(A, B)));
end;

var
  D: TDateTime;
  I: Integer;
begin
  D := EncodeDate(2024, 2, 27);
  for I := -2 to 3 do
    Writeln('IncDay ' + IntToStr(I) + ' ' + FormatDateTime('yyyy-mm-dd', IncDay(D, I)));
  D := EncodeDate(2023, 12, 31) + EncodeTime(18, 30, 0, 0);
  Writeln('keeps time ' + FormatDateTime('yyyy-mm-dd hh:nn', IncDay(D, 1)));
  Writeln('default step ' + FormatDateTime('yyyy-mm-dd', IncDay(D)));
  Writeln('a year ' + FormatDateTime('yyyy-mm-dd', IncDay(EncodeDate(2024, 1, 1), 366)));
  Between(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31));
  Between(EncodeDate(2024, 12, 31), EncodeDate(2024, 1, 1));
  Between(EncodeDate(2000, 1, 1), EncodeDate(2000, 1, 1));
  Between(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 2) + EncodeTime(23, 0, 0, 0));
  Between(EncodeDate(2024, 3, 1) + EncodeTime(12, 0, 0, 0), EncodeDate(2024, 3, 2) + EncodeTime(11, 0, 0, 0));
  Between(EncodeDate(1970, 1, 1), EncodeDate(2038, 1, 19));
end.
