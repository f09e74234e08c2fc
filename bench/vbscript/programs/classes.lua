-- Objects: method calls, getters and setters, fields, objects in an array.
local Account = {}
Account.__index = Account

function Account.new()
  return setmetatable({balance_ = 0, ops = 0, name = ""}, Account)
end

function Account:getBalance() return self.balance_ end
function Account:setBalance(v) self.balance_ = v end

function Account:deposit(amount)
  self.balance_ = self.balance_ + amount
  self.ops = self.ops + 1
end

function Account:withdraw(amount)
  local ok
  if amount <= self.balance_ then
    self.balance_ = self.balance_ - amount
    ok = true
  else
    ok = false
  end
  self.ops = self.ops + 1
  return ok
end

local Point = {}
Point.__index = Point

function Point.new() return setmetatable({x = 0, y = 0}, Point) end

function Point:dist2(other)
  return (self.x - other.x) * (self.x - other.x) + (self.y - other.y) * (self.y - other.y)
end

local accounts = {}
for i = 0, 99 do
  accounts[i] = Account.new()
  accounts[i].name = "acct" .. i
end
local refused = 0
for i = 1, 1000000 do
  local a = accounts[i % 100]
  a:deposit(i % 50)
  if not accounts[(i * 7) % 100]:withdraw(i % 30) then refused = refused + 1 end
end
local total = 0
for i = 0, 99 do
  accounts[i]:setBalance(accounts[i]:getBalance() + 1)
  total = total + accounts[i]:getBalance() + accounts[i].ops + #accounts[i].name
end
local p, q = Point.new(), Point.new()
local d = 0
for i = 1, 500000 do
  p.x = i % 100
  p.y = i % 37
  q.x = i % 13
  q.y = i % 51
  d = (d + p:dist2(q)) % 1000003
end
print("checksum " .. refused .. " " .. total .. " " .. d)
