width = 1 height = 2
setmetatable(_G, {__index = function(_, key) error("no " .. key) end})
