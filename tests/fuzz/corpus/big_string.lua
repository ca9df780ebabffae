local s = ("x"):rep(1 << 10, ","):rep(1 << 10, ",")
width = #s // 1024 height = #(s:upper() .. s:lower():reverse())
background = {r = s:byte(1), g = s:byte(2), b = #s % 256}
