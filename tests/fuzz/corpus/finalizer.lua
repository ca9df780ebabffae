width = 10 height = 20 background = {r = 1, g = 2, b = 3}
local mt = {__gc = true}
setmetatable({}, mt)
mt.__gc = function() width = nil end
collectgarbage()
