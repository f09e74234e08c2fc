-- Shell sort of an array of pseudo-random numbers, then a checksum over it.
local N = 200000
local a = {}
local x = 1
for i = 0, N - 1 do
  x = (x * 75 + 74) % 65537
  a[i] = x
end
local gap = 1
while gap < N // 3 do gap = gap * 3 + 1 end
while gap >= 1 do
  for i = gap, N - 1 do
    local v = a[i]
    local j = i
    while j >= gap do
      if a[j - gap] <= v then break end
      a[j] = a[j - gap]
      j = j - gap
    end
    a[j] = v
  end
  gap = gap // 3
end
local sum = 0
for i = 1, N - 1 do
  if a[i - 1] > a[i] then sum = -1000000 end
  sum = (sum + (a[i] % 1000) * (i % 10)) % 1000003
end
print("checksum " .. sum .. " " .. a[0] .. " " .. a[N - 1])
