width = 640 height = 480
error(setmetatable({}, {__tostring = function() return "boom" end}))
