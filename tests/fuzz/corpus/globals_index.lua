setmetatable(_G, {__index = function(_, key)
  return ({width = "320", height = 240, background = {r = 1, g = 2, b = 3}})[key]
end})
