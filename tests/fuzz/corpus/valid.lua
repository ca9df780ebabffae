width = 640
height = 480
background = {r = 255, g = 0, b = 0}
