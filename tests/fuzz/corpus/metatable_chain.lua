local defaults = setmetatable({}, {__index = function(_, key) return #key * 100 end})
setmetatable(_G, {__index = defaults, __newindex = rawset})
background = setmetatable({r = "7"}, {__index = setmetatable({g = 8.5}, {__index = _G})})
b = "9"
