width = math.maxinteger height = math.mininteger
background = {r = 255.5, g = 254.5, b = -0.5}
