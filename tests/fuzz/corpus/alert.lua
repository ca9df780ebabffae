function _ALERT(message) io.write(message, "\n") end
width = 1 height = 1
error(42)
