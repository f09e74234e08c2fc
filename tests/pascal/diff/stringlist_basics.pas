program stringlist_basics;
{ TStringList: Add, Insert, Delete, Clear, Count, Strings[] and the default index,
  IndexOf (case-insensitive), Sorted, Sort, CommaText both ways, Text both ways
  (line breaks shown as |, whatever the platform's line ending), Names and Values. }
uses SysUtils, Classes;

function Dump(L: TStringList): string;
var
  I: Integer;
begin
  Result := IntToStr(L.Count) + ':';
  for I := 0 to L.Count - 1 do
    Result := Result + ' [' + L[I] + ']';
end;

function Lines(const S: string): string;
begin
  Result := StringReplace(StringReplace(S, #13, '', [rfReplaceAll]), #10, '|', [rfReplaceAll]);
end;

var
  L, M: TStringList;
  I: Integer;
begin
  L := TStringList.Create;
  try
    Writeln('new ' + Dump(L) + ' text [' + Lines(L.Text) + ']');
    L.Add('banana');
    L.Add('Apple');
    I := L.Add('cherry');
    Writeln('Add returns ' + IntToStr(I));
    L.Insert(0, 'date');
    L.Insert(2, 'elder');
    Writeln('added ' + Dump(L));
    L.Delete(1);
    Writeln('deleted ' + Dump(L));
    L[0] := 'DATE';
    L.Strings[1] := L.Strings[1] + '!';
    Writeln('assigned ' + Dump(L));
    Writeln('IndexOf ' + IntToStr(L.IndexOf('apple')) + ' ' + IntToStr(L.IndexOf('CHERRY')) + ' ' +
      IntToStr(L.IndexOf('fig')) + ' ' + IntToStr(L.IndexOf('')));
    Writeln('text [' + Lines(L.Text) + ']');
    Writeln('comma ' + L.CommaText);
    L.Sort;
    Writeln('sorted ' + Dump(L));
    L.Clear;
    Writeln('cleared ' + Dump(L));

    L.Sorted := True;
    L.Add('pear');
    L.Add('Fig');
    L.Add('apple');
    L.Add('kiwi');
    L.Add('Banana');
    Writeln('kept sorted ' + Dump(L));
    Writeln('sorted IndexOf ' + IntToStr(L.IndexOf('KIWI')) + ' ' + IntToStr(L.IndexOf('grape')));
    L.Sorted := False;
    L.Add('aardvark');
    Writeln('unsorted add ' + Dump(L));

    L.Clear;
    L.CommaText := 'one,"two words",three  four,"with ""quotes""", five';
    Writeln('from comma ' + Dump(L));
    Writeln('back to comma ' + L.CommaText);
    L.Clear;
    L.Add('plain');
    L.Add('has space');
    L.Add('has,comma');
    Writeln('quoted comma ' + L.CommaText);

    L.Text := 'first'#13#10'second'#10'third'#13#10;
    Writeln('from text ' + Dump(L));
    L.Text := 'no newline';
    Writeln('single ' + Dump(L) + ' text [' + Lines(L.Text) + ']');
    L.Text := '';
    Writeln('empty text ' + Dump(L));

    L.Add('host=example.org');
    L.Add('port=8080');
    L.Add('Empty=');
    L.Add('novalue');
    L.Add('path=/a=b');
    Writeln('names ' + L.Names[0] + ' ' + L.Names[1] + ' ' + L.Names[2] + ' [' + L.Names[3] + '] ' +
      L.Names[4]);
    Writeln('values ' + L.Values['host'] + ' ' + L.Values['PORT'] + ' [' + L.Values['Empty'] +
      '] [' + L.Values['missing'] + '] ' + L.Values['path']);
    L.Values['port'] := '9090';
    L.Values['user'] := 'ann';
    Writeln('set values ' + Dump(L));
  finally
    L.Free;
  end;

  M := TStringList.Create;
  for I := 10 downto 1 do
    M.Add(IntToStr(I * 7 mod 11));
  M.Sort;
  Writeln('text sort ' + M.CommaText);
  M.Free;
end.
