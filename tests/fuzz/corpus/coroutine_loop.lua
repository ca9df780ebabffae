local step = coroutine.wrap(function()
  while true do
    pcall(function() for i = 1, math.maxinteger do coroutine.yield(i) end end)
  end
end)
for i = 1, 1e9 do width = step() height = i end
