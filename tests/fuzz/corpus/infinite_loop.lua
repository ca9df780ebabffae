width = 1 height = 2
while true do end
