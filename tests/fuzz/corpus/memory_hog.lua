local t = {}
for i = 1, 1e9 do t[i] = string.rep("m", 4096) .. i end
