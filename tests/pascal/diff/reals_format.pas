program reals_format;
{ Format with %d %s %x %f %.Nf %e %g %%, widths and left alignment. }
uses SysUtils;

const
  Reals: array[0..7] of Double = (0, 1, -1, 3.14159, 1234.5678, -1.125, 100.5, 98765.4321);
  Short: array[0..6] of Double = (0, 1, -1, -0.125, 100.5, 2.5, 12.5);
  Ints: array[0..5] of Integer = (0, 7, -42, 255, 65535, -2147483647);
var
  I: Integer;
  D: Double;
  N: Integer;
  Big: Int64;
begin
  for I := Low(Reals) to High(Reals) do
  begin
    D := Reals[I];
    Writeln(Format('%f|%.0f|%.1f|%.2f|%.4f|%10.3f|%-10.2f|%2.1f', [D, D, D, D, D, D, D, D]));
    Writeln(Format('%.3e|%.6e|%.1e|%12.4e|%-11.2e|', [D, D, D, D, D]));
  end;
  D := 2.5;
  Writeln(Format('half up %.0f %.0f', [D, D + 1]));
  D := 0.125;
  Writeln(Format('0.125 %.2f', [D]));
  D := 0.000123456;
  Writeln(Format('small %.4e %.8f', [D, D]));
  D := 1;
  D := D / 3;
  Writeln(Format('third %f %.10f', [D, D]));
  { %g on values with a short exact form }
  for I := Low(Short) to High(Short) do
  begin
    D := Short[I];
    Writeln(Format('%g|%8g|%-8g|%.3g', [D, D, D, D]));
  end;

  for I := Low(Ints) to High(Ints) do
  begin
    N := Ints[I];
    Writeln(Format('%d|%5d|%-5d|%x|%4x|%-6x|%8x', [N, N, N, N, N, N, N]));
  end;
  Big := 1234567890123;
  Writeln(Format('Int64 %d %x', [Big, Big]));

  Writeln(Format('%s|%6s|%-6s|%1s|', ['abc', 'abc', 'abc', 'abc']));
  Writeln(Format('%s and %s and %d%%', ['one', 'two', 50]));
  Writeln(Format('no arguments', []));
  Writeln(Format('%%d is literal, %s', ['yes']));
  Writeln(Format('[%s]', ['']));
  Writeln(Format('%d-%d-%d', [1, 22, 333]));
  Writeln(Format('%5s%5s', ['ab', 'cd']));
  Writeln(Format('%s', ['it''s']));
  Writeln(Format('char %s', ['x']));
end.
