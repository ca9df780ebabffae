do
  local guard <close> = setmetatable({}, {__close = function() error("closing") end})
  width = 1 height = 2
end
