program dates_edges;
{ Calendar edges: leap years (1900 is not, 2000 is), invalid dates and times
  raising errors, dates before 1899-12-30 (negative values), month ends, day
  counts across years, and DayOfWeek far from today. }
uses SysUtils;

procedure TryDate(Y, M, D: Integer);
var
  DT: TDateTime;
begin
  try
    DT := EncodeDate(Y, M, D);
    Writeln(IntToStr(Y) + '-' + IntToStr(M) + '-' + IntToStr(D) + ' -> ' +
      FormatDateTime('yyyy-mm-dd', DT) + ' weekday ' + IntToStr(DayOfWeek(DT)) + ' serial ' +
      FloatToStr(DT));
  except
    Writeln(IntToStr(Y) + '-' + IntToStr(M) + '-' + IntToStr(D) + ' -> invalid');
  end;
end;

procedure TryTime(H, N, S, MS: Integer);
var
  T: TDateTime;
begin
  try
    T := EncodeTime(H, N, S, MS);
    Writeln(IntToStr(H) + ':' + IntToStr(N) + ':' + IntToStr(S) + '.' + IntToStr(MS) + ' -> ' +
      FormatDateTime('hh:nn:ss.zzz', T));
  except
    Writeln(IntToStr(H) + ':' + IntToStr(N) + ':' + IntToStr(S) + '.' + IntToStr(MS) + ' -> invalid');
  end;
end;

var
  M: Integer;
  Y, Mo, D: Word;
  DT: TDateTime;
  Days: Double;
begin
  TryDate(2000, 2, 29);
  TryDate(1900, 2, 29);
  TryDate(2024, 2, 29);
  TryDate(2023, 2, 29);
  TryDate(2100, 2, 29);
  TryDate(2024, 4, 31);
  TryDate(2024, 13, 1);
  TryDate(2024, 0, 10);
  TryDate(2024, 1, 0);
  TryDate(0, 1, 1);
  TryDate(1899, 12, 29);
  TryDate(1800, 1, 1);
  TryDate(1601, 1, 1);
  TryDate(1970, 1, 1);
  TryDate(2038, 1, 19);

  TryTime(0, 0, 0, 0);
  TryTime(23, 59, 59, 999);
  TryTime(12, 60, 0, 0);
  TryTime(12, 0, 60, 0);
  TryTime(12, 0, 0, 1000);
  TryTime(7, 8, 9, 10);

  for M := 1 to 12 do
  begin
    DT := EncodeDate(2024, M, 1) - 1;
    DecodeDate(DT, Y, Mo, D);
    Writeln('last day before month ' + IntToStr(M) + ': ' + IntToStr(Y) + '-' + IntToStr(Mo) + '-' +
      IntToStr(D));
  end;
  Days := EncodeDate(2001, 1, 1) - EncodeDate(1901, 1, 1);
  Writeln('days in the 20th century ' + FloatToStr(Days));
  Days := EncodeDate(2000, 3, 1) - EncodeDate(2000, 2, 28);
  Writeln('2000-02-28 to 03-01 ' + FloatToStr(Days));
  Days := EncodeDate(1900, 3, 1) - EncodeDate(1900, 2, 28);
  Writeln('1900-02-28 to 03-01 ' + FloatToStr(Days));
  DecodeDate(EncodeDate(1800, 6, 15) + 100, Y, Mo, D);
  Writeln('1800-06-15 + 100 days ' + IntToStr(Y) + '-' + IntToStr(Mo) + '-' + IntToStr(D));
end.
