width = 1 height = 2
background = {r = 1, g = "80%", b = 3}
