width = 1 height = 2 background = {r = 1, g = 2, b = 3}
local chunk = load(collectgarbage)
