-- Numeric loops and if-chain dispatch: a small interpreter of op codes.
local code, hist = {}, {}
for i = 0, 999 do code[i] = (i * 7 + i // 3) % 5 end
for i = 0, 4 do hist[i] = 0 end
local acc = 0
for x = 1, 6000 do
  for pc = 0, 999 do
    local op = code[pc]
    if op == 0 then
      acc = (acc + pc) % 1000003
    elseif op == 1 then
      acc = acc + x
    elseif op == 2 then
      acc = (acc * 3) % 1000003
    elseif op == 3 then
      if acc % 2 == 0 then acc = acc // 2 else acc = acc + 1 end
    else
      acc = acc ~ pc
    end
    hist[op] = hist[op] + 1
  end
end
print("checksum " .. acc .. " " .. hist[0] .. " " .. hist[3] .. " " .. hist[4])
