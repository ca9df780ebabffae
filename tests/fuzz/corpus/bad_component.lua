width = 1 height = 0x10
background = {r = 1, g = "0x10", b = "80%"}
