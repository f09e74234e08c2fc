-- Text: building lines, splitting and joining, replacing, finding, substrings.
local function split(s, sep)
  local parts, start = {}, 1
  while true do
    local at = string.find(s, sep, start, true)
    if not at then
      parts[#parts + 1] = string.sub(s, start)
      return parts
    end
    parts[#parts + 1] = string.sub(s, start, at - 1)
    start = at + #sep
  end
end

local words = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"}
local function word(k) return words[k + 1] end
local total, found = 0, 0
for i = 1, 40000 do
  local line = word(i % 8) .. "," .. i .. "," .. word((i * 3) % 8) .. "," .. (i % 97)
  local parts = split(line, ",")
  total = total + #parts[1] + math.tointeger(tonumber(parts[2])) % 1000 + (#parts - 1)
  local s = string.gsub(line, "a", "A")
  if string.find(s, "AlphA", 1, true) then found = found + 1 end
  total = (total + #string.sub(s, 3, 7) + string.find(s, ",", 1, true)) % 1000003
  parts[1] = string.upper(parts[1])
  local csv = table.concat(parts, ";")
  total = (total + #csv) % 1000003
end
local s = ""
for i = 1, 20000 do s = s .. word(i % 8) .. " " end
local count = 0
local j = string.find(s, "eta ", 1, true)
while j do
  count = count + 1
  j = string.find(s, "eta ", j + 1, true)
end
print("checksum " .. total .. " " .. found .. " " .. #s .. " " .. count)
