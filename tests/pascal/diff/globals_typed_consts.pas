program globals_typed_consts;
{ Constants (plain, expressions, typed, arrays, records), initialised globals,
  default values of globals, and several declaration sections in any order. }
uses SysUtils;

const
  Limit = 10;
  Twice = Limit * 2;
  Greeting = 'hello';
  Full = Greeting + ', world';
  Neg = -Limit;
  HexMask = $FF;
  Ratio = 2.5;
  Letter = 'q';
  CrLf = #13#10;

type
  TPoint = record
    X, Y: Integer;
  end;
  TLevel = (Low0, Mid1, High2);

const
  Origin: TPoint = (X: 3; Y: -4);
  Names: array[0..2] of string = ('zero', 'one', 'two');
  Primes: array[1..5] of Integer = (2, 3, 5, 7, 11);
  LevelNames: array[TLevel] of string = ('low', 'mid', 'high');
  Table: array[0..1, 0..2] of Integer = ((1, 2, 3), (4, 5, 6));
  MaxUsers: Integer = 25;
  Title: string = 'typed';
  Scale: Double = 0.5;
  Enabled: Boolean = True;

var
  Counter: Integer = 10;
  Caption: string = 'caption';
  Factor: Double = 1.25;
  Untouched: Integer;
  Empty: string;
  Flag: Boolean;
  Level: TLevel = Mid1;

var
  Later: Int64 = 5000000000;

function B(V: Boolean): string;
begin
  if V then
    Result := 'TRUE'
  else
    Result := 'FALSE';
end;

procedure Bump;
begin
  Inc(Counter);
  Caption := Caption + '+';
end;

var
  I, Sum: Integer;
  S: string;
  D: Double;
begin
  Writeln(IntToStr(Limit) + ' ' + IntToStr(Twice) + ' ' + Greeting + ' ' + Full + ' ' +
    IntToStr(Neg) + ' ' + IntToStr(HexMask) + ' ' + Letter + ' ' + IntToStr(Length(CrLf)));
  D := Ratio;
  Writeln('ratio ' + FloatToStr(D) + ' scaled ' + FloatToStr(Ratio * 4));
  Writeln('origin ' + IntToStr(Origin.X) + ',' + IntToStr(Origin.Y));
  S := '';
  for I := Low(Names) to High(Names) do
    S := S + Names[I] + ' ';
  Writeln('names ' + S);
  Sum := 0;
  for I := Low(Primes) to High(Primes) do
    Sum := Sum + Primes[I];
  Writeln('primes sum ' + IntToStr(Sum) + ' count ' + IntToStr(Length(Primes)));
  Writeln('levels ' + LevelNames[Low0] + ' ' + LevelNames[Level] + ' ' + LevelNames[High(TLevel)]);
  Writeln('table ' + IntToStr(Table[0, 2]) + ' ' + IntToStr(Table[1, 0]) + ' ' + IntToStr(Table[1][2]));
  Writeln('typed ' + IntToStr(MaxUsers) + ' ' + Title + ' ' + FloatToStr(Scale) + ' ' + B(Enabled));
  Writeln('globals ' + IntToStr(Counter) + ' ' + Caption + ' ' + FloatToStr(Factor) + ' ' +
    IntToStr(Later));
  Writeln('defaults ' + IntToStr(Untouched) + ' [' + Empty + '] ' + B(Flag));
  Bump;
  Bump;
  Writeln('bumped ' + IntToStr(Counter) + ' ' + Caption);
  Level := High2;
  Writeln('level ' + IntToStr(Ord(Level)));
end.
