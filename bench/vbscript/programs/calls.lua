-- Recursive functions and procedure calls; a ByRef argument is a returned value.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local function accumulate(total, x)
  x = x * 2
  return (total + x) % 1000003
end

local function gcd(a, b)
  while b ~= 0 do
    local t = a % b
    a = b
    b = t
  end
  return a
end

local function swap(a, b)
  local t = a
  a = b
  b = t
  return a, b
end

local total = 0
for i = 1, 1500000 do total = accumulate(total, i) end
local g = 0
for i = 1, 500000 do g = g + gcd(i, 360) end
local x, y = 1, 2
for i = 1, 1000001 do x, y = swap(x, y) end
print("checksum " .. fib(27) .. " " .. total .. " " .. g .. " " .. x .. " " .. y)
