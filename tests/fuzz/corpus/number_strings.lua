width = " 640 "
height = "4.8e2"
background = {r = "+1", g = ".5", b = "-2.5E-1"}
