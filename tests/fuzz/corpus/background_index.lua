width = 1 height = 2
local reads = 0
background = setmetatable({}, {__index = function(_, key)
  reads = reads + 1
  if key == "b" then error({}) end
  return reads * 10
end})
