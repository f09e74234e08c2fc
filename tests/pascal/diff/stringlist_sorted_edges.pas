program stringlist_sorted_edges;
{ TStringList edges: switching Sorted on sorts the present items, duplicates are
  ignored in a sorted list (case-insensitively), Insert into a sorted list and
  indexes out of range raise, IndexOf on sorted and unsorted lists, CommaText
  with empty items and blanks, Text with empty lines, and two lists kept apart. }
uses SysUtils, Classes;

function Dump(L: TStringList): string;
var
  I: Integer;
begin
  Result := IntToStr(L.Count) + ':';
  for I := 0 to L.Count - 1 do
    Result := Result + ' [' + L[I] + ']';
end;

var
  L, M: TStringList;
  I: Integer;
begin
  L := TStringList.Create;
  L.Add('zeta');
  L.Add('Alpha');
  L.Add('mu');
  L.Add('beta');
  L.Sorted := True;
  Writeln('sorted on ' + Dump(L));
  L.Add('MU');
  L.Add('gamma');
  L.Add('alpha');
  Writeln('duplicates ignored ' + Dump(L));
  Writeln('find ' + IntToStr(L.IndexOf('ZETA')) + ' ' + IntToStr(L.IndexOf('gamma')) + ' ' +
    IntToStr(L.IndexOf('delta')) + ' ' + IntToStr(L.IndexOf('a')) + ' ' + IntToStr(L.IndexOf('zz')));
  try
    L.Insert(0, 'first');
    Writeln('not reached');
  except
    Writeln('insert into sorted list raised');
  end;
  try
    L.Delete(-1);
    Writeln('not reached');
  except
    Writeln('delete -1 raised');
  end;
  try
    Writeln(L[L.Count]);
  except
    Writeln('index Count raised');
  end;
  L.Delete(0);
  Writeln('after delete ' + Dump(L));
  L.Sorted := False;
  L.Insert(0, 'omega');
  L.Add('alpha');
  Writeln('unsorted again ' + Dump(L) + ' IndexOf alpha ' + IntToStr(L.IndexOf('ALPHA')));

  L.Clear;
  L.CommaText := 'a,,b, ,"",c';
  Writeln('empty items ' + Dump(L));
  L.CommaText := '  spaced   words  ';
  Writeln('blanks ' + Dump(L));
  L.CommaText := '';
  Writeln('empty comma text ' + Dump(L));
  L.Text := 'one'#10#10'three'#10;
  Writeln('empty line kept ' + Dump(L));
  L.Text := #10;
  Writeln('single empty line ' + Dump(L));

  M := TStringList.Create;
  L.Clear;
  for I := 1 to 5 do
    L.Add('item' + IntToStr(I));
  M.Text := L.Text;
  M[0] := 'changed';
  M.Delete(4);
  Writeln('L ' + Dump(L));
  Writeln('M ' + Dump(M));
  M.CommaText := L.CommaText;
  Writeln('copied by CommaText ' + Dump(M));
  M.Free;
  L.Free;
end.
