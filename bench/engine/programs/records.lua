-- Records: an array of particle records moved step by step, with record copies
-- (each step works on a fresh copy, which then replaces the stored record).
local count = 1000
local steps = 2000
local p = {}
local function copy(r)
  return { x = r.x, y = r.y, vx = r.vx, vy = r.vy, hits = r.hits }
end
for i = 0, count - 1 do
  p[i] = { x = (i * 37) % 1000, y = (i * 91) % 1000, vx = i % 7 + 1, vy = i % 5 + 1, hits = 0 }
end
local total = 0
for _ = 1, steps do
  local best = p[0]
  for i = 0, count - 1 do
    local cur = copy(p[i])
    cur.x = cur.x + cur.vx
    cur.y = cur.y + cur.vy
    if cur.x < 0 or cur.x >= 1000 then
      cur.vx = -cur.vx
      cur.x = cur.x + 2 * cur.vx
      cur.hits = cur.hits + 1
    end
    if cur.y < 0 or cur.y >= 1000 then
      cur.vy = -cur.vy
      cur.y = cur.y + 2 * cur.vy
      cur.hits = cur.hits + 1
    end
    p[i] = cur
    if cur.x + cur.y > best.x + best.y then
      best = cur
    end
  end
  total = (total + best.x * 3 + best.y + best.hits) % 1000000007
end
for i = 0, count - 1 do
  total = (total + p[i].hits) % 1000000007
end
print("checksum " .. total)
