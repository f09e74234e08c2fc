-- String routines in a loop: find, sub, upper, gsub, tostring, tonumber,
-- length and character access.
local rounds = 600000
local total = 0
for i = 1, rounds do
  local line = "item" .. tostring(i % 997) .. "=value-" .. tostring(i) .. "-end"
  local p = string.find(line, "=", 1, true)
  local key = string.sub(line, 1, p - 1)
  local value = string.sub(line, p + 1, #line)
  local upper = string.upper(key)
  value = string.gsub(value, "%-", "+")
  p = string.find(value, "+end", 1, true) or 0
  total = (total + #upper + p + tonumber(string.sub(key, 5, #key)) +
    string.byte(upper, 1) + string.byte(value, #value - 3)) % 1000000007
end
print("checksum " .. total)
