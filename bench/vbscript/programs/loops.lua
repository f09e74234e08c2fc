-- Nested loops with integer arithmetic and comparisons.
local s, t = 0, 0
for i = 1, 3000000 do
  s = (s + i * 3 - (i % 7)) % 1000003
  if s > 500000 then t = t + 1 end
end
for i = 1, 1000 do
  for j = 1, 1000 do
    t = (t + i * j) % 999983
  end
end
print("checksum " .. s .. " " .. t)
