width = 1e40
height = -1/0
background = {r = 0/0, g = 2^31, b = math.mininteger}
