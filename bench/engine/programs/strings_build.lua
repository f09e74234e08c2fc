-- String building: lines joined from numbers and separators, then scanned.
local lines = 300000
local parts = 12
local total = 0
for i = 1, lines do
  local s = ""
  for j = 1, parts do
    s = s .. tostring(i % 1000 + j) .. ","
  end
  s = s .. "end"
  total = (total + #s * 31 + s:byte(#s // 2)) % 1000000007
end
print("checksum " .. total)
