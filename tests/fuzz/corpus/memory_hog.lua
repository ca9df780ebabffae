local piece = ("m"):rep(64):rep(64)
local t = {}
for i = 1, 1e9 do t[i] = piece .. i end
