-- An admin script: lines of a web server's log parsed into a table of
-- counts per host and status, and a record object per path.
local PathStats = {}
PathStats.__index = PathStats

function PathStats.new(path)
  return setmetatable({path = path, hits = 0, bytes = 0, errors = 0}, PathStats)
end

function PathStats:add(size, status)
  self.hits = self.hits + 1
  self.bytes = self.bytes + size
  if status >= 400 then self.errors = self.errors + 1 end
end

function PathStats:average()
  return self.bytes // self.hits
end

local paths = {"/", "/index.html", "/login", "/api/items", "/api/orders", "/static/app.js", "/static/site.css", "/favicon.ico", "/report", "/admin"}
local methods = {"GET", "GET", "GET", "POST", "PUT"}
local codes = {200, 200, 200, 304, 404, 500, 200, 302}
local function two(v) return string.sub("0" .. v, -2) end
local lines = {}
for i = 0, 59999 do
  local n = (i * 7919) % 10007
  lines[i + 1] = "2026-12-" .. two(1 + i % 28) .. " " .. two(i % 24) .. ":" .. two(n % 60) ..
                 " host" .. (n % 37) .. " " .. methods[n % 5 + 1] .. " " .. paths[(n // 5) % 10 + 1] .. "?id=" .. n ..
                 " " .. codes[n % 8 + 1] .. " " .. (n * 13) % 5000
end

local function split(s, sep)
  local out, start = {}, 1
  while true do
    local at = string.find(s, sep, start, true)
    if not at then out[#out + 1] = string.sub(s, start) return out end
    out[#out + 1] = string.sub(s, start, at - 1)
    start = at + #sep
  end
end

local hosts, hostCount, statuses, stats = {}, 0, {}, {}
for i = 1, #lines do
  local fields = split(lines[i], " ")
  if #fields == 7 then
    local host = fields[3]
    local url = fields[5]
    local q = string.find(url, "?", 1, true)
    if q then url = string.sub(url, 1, q - 1) end
    local status = tonumber(fields[6])
    local size = tonumber(fields[7])
    if hosts[host] then
      hosts[host] = hosts[host] + 1
    else
      hosts[host] = 1
      hostCount = hostCount + 1
    end
    statuses[status] = (statuses[status] or 0) + 1
    if not stats[url] then stats[url] = PathStats.new(url) end
    stats[url]:add(size, status)
  end
end

local keys = {}
for k in pairs(stats) do keys[#keys + 1] = k end
for i = 2, #keys do
  local tmp = keys[i]
  local j = i - 1
  while j >= 1 do
    if keys[j] <= tmp then break end
    keys[j + 1] = keys[j]
    j = j - 1
  end
  keys[j + 1] = tmp
end
local total = 0
for _, k in ipairs(keys) do
  local rec = stats[k]
  total = (total * 31 + rec.hits * 7 + rec:average() + rec.errors) % 1000003
end
for k, v in pairs(hosts) do
  total = (total + #k * v) % 1000003
end
print("checksum " .. total .. " " .. hostCount .. " " .. statuses[200] .. " " .. statuses[404] .. " " .. keys[1] .. " " .. keys[#keys])
