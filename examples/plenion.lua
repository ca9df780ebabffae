-- plenion's window: the size of its client area in pixels and its
-- background colour, each component from 0 to 255.
width = 640
height = 480
background = {r = 255, g = 0, b = 0}
