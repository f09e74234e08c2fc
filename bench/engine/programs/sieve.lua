-- Sieve of Eratosthenes over a Boolean array, repeated.
local size = 1000000
local rounds = 8
local composite = {}
local total = 0
for _ = 1, rounds do
  for i = 0, size do
    composite[i] = false
  end
  local count = 0
  for i = 2, size do
    if not composite[i] then
      count = count + 1
      local j = i + i
      while j <= size do
        composite[j] = true
        j = j + i
      end
    end
  end
  total = total + count
end
print("checksum " .. total)
