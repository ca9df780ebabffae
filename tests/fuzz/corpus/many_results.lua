width = 640 height = 480 background = {r = 1, g = 2, b = 3}
return string.byte(string.rep("a", 100000), 1, -1)
