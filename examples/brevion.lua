-- brevion's window: the size of its client area in pixels.
width = 640
height = 480
