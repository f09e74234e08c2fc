program strings_build;
{ String building: lines joined from numbers and separators, then scanned. }
uses SysUtils;

const
  Lines = 300000;
  Parts = 12;
var
  I, J, Total: Integer;
  S: string;
begin
  Total := 0;
  for I := 1 to Lines do
  begin
    S := '';
    for J := 1 to Parts do
      S := S + IntToStr(I mod 1000 + J) + ',';
    S := S + 'end';
    Total := (Total + Length(S) * 31 + Ord(S[Length(S) div 2])) mod 1000000007;
  end;
  Writeln('checksum ' + IntToStr(Total));
end.
