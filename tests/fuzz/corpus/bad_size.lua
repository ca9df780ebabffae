width = true height = "1e"
