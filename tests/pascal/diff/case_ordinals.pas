program case_ordinals;
{ case on integers (values, lists, ranges, else), chars, bytes, enumerations and Booleans. }
uses SysUtils;

type
  TFruit = (Apple, Banana, Cherry, Date, Elder);

function Classify(N: Integer): string;
begin
  case N of
    Low(Integer)..-1: Result := 'negative';
    0: Result := 'zero';
    1, 3, 5, 7, 9: Result := 'small odd';
    2, 4, 6, 8: Result := 'small even';
    10..99: Result := 'two digits';
    100, 1000, 10000: Result := 'power of ten';
  else
    Result := 'other';
  end;
end;

function CharKind(C: Char): string;
begin
  case C of
    'a'..'z': Result := 'lower';
    'A'..'Z': Result := 'upper';
    '0'..'9': Result := 'digit';
    ' ', #9: Result := 'blank';
    #0..#8, #10..#31: Result := 'control';
  else
    Result := 'punct';
  end;
end;

function FruitText(F: TFruit): string;
begin
  case F of
    Apple: Result := 'apple';
    Banana, Cherry: Result := 'banana or cherry';
    Date..Elder: Result := 'date to elder';
  end;
end;

var
  I: Integer;
  F: TFruit;
  S: string;
  B: Byte;
begin
  for I := -3 to 12 do
    Writeln(IntToStr(I) + ' ' + Classify(I));
  Writeln('99 ' + Classify(99) + ', 100 ' + Classify(100) + ', 1000 ' + Classify(1000) +
    ', 101 ' + Classify(101) + ', MaxInt ' + Classify(MaxInt) + ', Low ' + Classify(Low(Integer)));

  S := 'aZ5 '#9#1'!~'#31;
  for I := 1 to Length(S) do
    Writeln('char ' + IntToStr(Ord(S[I])) + ' ' + CharKind(S[I]));

  for F := Low(TFruit) to High(TFruit) do
    Writeln('fruit ' + IntToStr(Ord(F)) + ' ' + FruitText(F));

  for B := 250 to 255 do
    case B of
      250..252: Writeln('byte low band ' + IntToStr(B));
      255: Writeln('byte top');
    else
      Writeln('byte else ' + IntToStr(B));
    end;

  I := 5;
  case I of
    1: Writeln('no');
  end;
  case I * 2 of
    10: begin
      Writeln('block one');
      Writeln('block two');
    end;
  end;
  case True of
    True: Writeln('case on Boolean');
    False: Writeln('wrong');
  end;
end.
