width = ("%d"):format(800)
height = ("1" .. "2" .. "0"):rep(1)
background = {r = tostring(1.5), g = ("7"):reverse(), b = string.format("%5.1f ", 2.25)}
