program dates_format;
{ FormatDateTime on fixed dates built with EncodeDate and EncodeTime (never the
  clock): every listed pattern letter, 12-hour clock, quoted literals; DecodeDate,
  DecodeTime, DayOfWeek and date arithmetic on TDateTime values. }
uses SysUtils;

procedure Show(const Fmt: string; DT: TDateTime);
begin
  Writeln(Fmt + ' -> ' + FormatDateTime(Fmt, DT));
end;

var
  D1, D2, D3, T1, T2: TDateTime;
  Y, M, D, H, N, S, MS: Word;
  I: Integer;
  X: Double;
begin
  D1 := EncodeDate(2024, 2, 29) + EncodeTime(15, 5, 9, 42);
  D2 := EncodeDate(1999, 12, 31) + EncodeTime(0, 0, 0, 0);
  D3 := EncodeDate(2001, 7, 4) + EncodeTime(9, 30, 59, 999);
  Show('yyyy-mm-dd hh:nn:ss', D1);
  Show('yyyy-mm-dd hh:nn:ss.zzz', D1);
  Show('yy m d h n s', D1);
  Show('dd.mm.yyyy', D2);
  Show('d.m.yy h:n:s', D3);
  Show('hh:nn am/pm', D1);
  Show('h:nn AM/PM', D1);
  Show('hh:nn am/pm', D2);
  Show('h am/pm', D3);
  Show('"Day" d "of" yyyy', D3);
  Show('''quoted'' yyyy', D3);
  Show('yyyymmddhhnnss', D3);
  Show('zzz', D3);
  Show('hh', D2);

  T1 := EncodeTime(12, 0, 0, 0);
  Show('h:nn am/pm', T1);
  T2 := EncodeTime(23, 59, 59, 0);
  Show('hh:nn:ss am/pm', T2);
  Show('yyyy-mm-dd', EncodeDate(1899, 12, 30));
  Show('yyyy-mm-dd', EncodeDate(1, 1, 1));
  Show('yyyy-mm-dd', EncodeDate(9999, 12, 31));

  X := EncodeDate(1899, 12, 30);
  Writeln('day zero ' + FloatToStr(X));
  X := EncodeDate(2000, 1, 1);
  Writeln('2000-01-01 ' + FloatToStr(X));
  X := EncodeTime(6, 0, 0, 0);
  Writeln('six hours ' + FloatToStr(X));
  X := EncodeTime(18, 0, 0, 0);
  Writeln('eighteen hours ' + FloatToStr(X));
  X := D2;
  X := X - EncodeDate(1999, 1, 1);
  Writeln('days into 1999 ' + FloatToStr(X));

  DecodeDate(D1, Y, M, D);
  DecodeTime(D1, H, N, S, MS);
  Writeln('decoded ' + IntToStr(Y) + ' ' + IntToStr(M) + ' ' + IntToStr(D) + ' ' + IntToStr(H) +
    ' ' + IntToStr(N) + ' ' + IntToStr(S) + ' ' + IntToStr(MS));
  DecodeDate(D2 + 1, Y, M, D);
  Writeln('next day ' + IntToStr(Y) + '-' + IntToStr(M) + '-' + IntToStr(D));
  DecodeDate(EncodeDate(2023, 3, 1) - 1, Y, M, D);
  Writeln('day before March 2023 ' + IntToStr(M) + '-' + IntToStr(D));

  for I := 0 to 6 do
    Writeln('weekday ' + FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 1, 1) + I) + ' ' +
      IntToStr(DayOfWeek(EncodeDate(2024, 1, 1) + I)));
  Show('yyyy-mm-dd hh:nn', D1 + 0.5);
  Show('yyyy-mm-dd', D1 + 366);
end.
