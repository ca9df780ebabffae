width = "0x10"
height = 0x10
background = {r = 1, g = 2, b = 3}
