local s = string.rep("x", 1 << 20, ",")
width = #s // 1024 height = #(s:upper():gsub("x", "yy"))
background = {r = s:byte(1), g = s:byte(2), b = #s % 256}
