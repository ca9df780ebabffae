width = 3 height = 4 background = {r = "5", g = "6", b = "7"}
