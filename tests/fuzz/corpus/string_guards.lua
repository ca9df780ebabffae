width = #string.rep("", math.maxinteger) + #("ab"):rep(3, "")
height = ("x"):rep(0) == "" and 2 or 3
background = {r = ("%d"):rep(3, ","):format(1, 2, 3):byte(), g = string.find, b = 0}
