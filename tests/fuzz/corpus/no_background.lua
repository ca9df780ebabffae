width = 100 height = 200
