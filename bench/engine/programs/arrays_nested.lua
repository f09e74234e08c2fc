-- Nested loops over arrays: integer matrix products on two-dimensional arrays.
local n = 110
local rounds = 30
local a, b, c = {}, {}, {}
for i = 1, n do
  a[i], b[i], c[i] = {}, {}, {}
  for j = 1, n do
    a[i][j] = (i * j) % 7
    b[i][j] = (i + j) % 5
  end
end
local total = 0
for r = 1, rounds do
  for i = 1, n do
    for j = 1, n do
      local sum = 0
      for k = 1, n do
        sum = sum + a[i][k] * b[k][j]
      end
      c[i][j] = sum
    end
  end
  for i = 1, n do
    for j = 1, n do
      total = (total + c[i][j] * (i + r)) % 1000000007
      a[i][j] = (c[i][j] + r) % 7
    end
  end
end
print("checksum " .. total)
