-- Arrays: a recursive quicksort of a table, a table that grows, two dimensions
-- and a pass over every element.
local function quicksort(a, lo, hi)
  local i, j = lo, hi
  local p = a[(lo + hi) // 2]
  while i <= j do
    while a[i] < p do i = i + 1 end
    while a[j] > p do j = j - 1 end
    if i <= j then
      a[i], a[j] = a[j], a[i]
      i = i + 1
      j = j - 1
    end
  end
  if lo < j then quicksort(a, lo, j) end
  if i < hi then quicksort(a, i, hi) end
end

local data = {}
local seed = 12345
for i = 0, 399999 do
  seed = (seed * 1103 + 12345) % 65536
  data[i] = seed
end
quicksort(data, 0, 399999)
local sum = 0
for i = 0, 399999, 400 do sum = (sum + data[i] * (i // 400 + 1)) % 1000003 end
local grid = {}
for r = 0, 99 do
  grid[r] = {}
  for c = 0, 99 do grid[r][c] = (r * c) % 17 end
end
local v = 0
for k = 1, 5 do
  for r = 1, 99 do
    for c = 1, 99 do v = v + grid[r][c] - grid[r - 1][c - 1] end
  end
  for r = 0, 99 do
    for c = 0, 99 do v = v + grid[r][c] end
  end
end
print("checksum " .. sum .. " " .. data[0] .. " " .. data[399999] .. " " .. v)
