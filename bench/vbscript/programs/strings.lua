-- Building short strings from numbers and separators, and one growing string.
local n = 0
for i = 1, 300000 do
  local s = "item" .. i .. ":" .. (i % 97)
  n = n + #s
end
local acc = ""
for i = 1, 30000 do
  acc = acc .. string.char(65 + i % 26)
end
for i = 1, 100000 do
  local parts = string.sub("abcdefgh", 1, i % 8) .. string.sub("0123456789", (i % 10) + 1, (i % 10) + 2)
  n = n + #parts + (string.find(parts, "5", 1, true) or 0)
end
print("checksum " .. n .. " " .. #acc .. " " .. string.sub(acc, 100, 104))
